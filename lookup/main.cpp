#include "core/AppState.h"
#include "lookup/Console.h"
#include "lookup/Subcommands.h"

#include <QDir>

// sondrava-lookup SUBCOMMAND [ARGUMENT...]: the program's lookups without its window.
int main(int argc, char** argv)
{
    PrepareStandardStreams();
    // Failures are logged to HelperError.log where the tool runs, as the program logs them.
    AppDirectory = QDir::currentPath();
    QStringList arguments = CommandLineArguments(argc, argv);
    if (arguments.isEmpty())
        return UsageError();
    const TSubcommand* subcommand = FindSubcommand(arguments.takeFirst());
    if (!subcommand)
        return UsageError();
    // An answer that cannot be written must not pass for one given.
    try {
        const int exitCode = subcommand->Run(arguments);
        FlushOutput();
        return exitCode;
    } catch (const TConsoleError& error) {
        WriteErrorText(QStringLiteral("sondrava-lookup: ") + error.Message() + u'\n');
        return StreamFailureExitCode;
    }
}
