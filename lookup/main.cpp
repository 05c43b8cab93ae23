#include "core/system/AppState.h"
#include "lookup/commands/Subcommands.h"
#include "lookup/console/Console.h"
#include "translations/ProgramTranslation.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The options that stand for the whole tool rather than a subcommand; the help and the
// version go to standard output, as their readers expect.
bool RunToolOption(const QString& option)
{
    if (option == u"--help" || option == u"-h") {
        WriteOutputLine(HelpText().chopped(1));
        return true;
    }
    if (option == u"--version") {
        WriteOutputLine(QStringLiteral("sondrava-lookup " SONDRAVA_VERSION));
        return true;
    }
    return false;
}

} // namespace

// sondrava-lookup SUBCOMMAND [ARGUMENT...]: the program's lookups without its window.
int main(int argc, char** argv)
{
    PrepareStandardStreams();
    // For the translations only: the tool runs no event loop.
    QCoreApplication application(argc, argv);
    InstallProgramTranslation(application);
    // Failures are logged to HelperError.log where the tool runs, as the program logs them.
    AppDirectory = QDir::currentPath();
    QStringList arguments = CommandLineArguments(argc, argv);
    if (arguments.isEmpty())
        return UsageError();
    // An answer that cannot be written must not pass for one given.
    try {
        if (arguments.size() == 1 && RunToolOption(arguments[0])) {
            FlushOutput();
            return SuccessExitCode;
        }
        const TSubcommand* subcommand = FindSubcommand(arguments.takeFirst());
        if (!subcommand)
            return UsageError();
        // Asked anywhere among a subcommand's arguments, --help answers instead of the
        // subcommand: no address or file is ever called that.
        if (arguments.contains(QStringLiteral("--help"))) {
            WriteOutputLine(SubcommandHelpText(*subcommand).chopped(1));
            FlushOutput();
            return SuccessExitCode;
        }
        const int exitCode = subcommand->Run(arguments);
        FlushOutput();
        return exitCode;
    } catch (const TConsoleError& error) {
        WriteErrorText(QStringLiteral("sondrava-lookup: ") + error.Message() + u'\n');
        return FailureExitCode;
    }
}
