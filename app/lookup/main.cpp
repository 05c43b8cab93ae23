#include "AppState.h"
#include "Console.h"
#include "Subcommands.h"

#include <QDir>

// sondrava-lookup SUBCOMMAND [ARGUMENT...]: the program's lookups without its window.
int main(int argc, char** argv)
{
    UseBinaryStandardStreams();
    // Failures are logged to HelperError.log where the tool runs, as the program logs them.
    AppDirectory = QDir::currentPath();
    QStringList arguments = CommandLineArguments(argc, argv);
    if (arguments.isEmpty())
        return UsageError();
    const TSubcommand* subcommand = FindSubcommand(arguments.takeFirst());
    return subcommand ? subcommand->Run(arguments) : UsageError();
}
