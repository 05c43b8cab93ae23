#include "app/WindowCommandLine.h"

#include "translations/ProgramTranslation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

struct TInformationOptions {
    QCommandLineOption Help;
    QCommandLineOption Version;
};

// The parser of the information options, its texts in the language of the translators
// installed when it is made.
TInformationOptions Prepare(QCommandLineParser& parser, const QStringList& arguments)
{
    parser.setApplicationDescription(QCoreApplication::translate(
        "sondrava",
        "Shows a map of Japan with one marker. For the marker's point the window gives the latitude and "
        "longitude, the JMA earthquake early-warning area and its code, the prefecture, the municipality "
        "and the ground amplification factor that J-SHIS publishes, and copies them as one key=value line "
        "(コピー, or Ctrl+C). Failures are appended to HelperError.log in the directory the program was "
        "started from. sondrava-lookup(1) answers the same questions without a window."));
    // Qt's own options are single-dash words (-stylesheet, -visual): read as bundles of
    // letters they would pass for -h or -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options of our own rather than Qt's, whose texts Qt's catalogues do not all translate.
    // --help-all would add Qt's own options, which only an application object can list.
    TInformationOptions options{
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")},
                           QCoreApplication::translate("sondrava", "Shows this help and ends.")),
        QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                           QCoreApplication::translate("sondrava", "Shows the version and ends."))};
    parser.addOption(options.Help);
    parser.addOption(options.Version);
    // The options of Qt and of the browser engine are unknown here and left to them.
    parser.parse(arguments);
    return options;
}

} // namespace

void AnswerInformationOptions(int argc, char** argv)
{
    QStringList arguments;
    for (int each = 0; each < argc; ++each)
        arguments << QString::fromLocal8Bit(argv[each]);
    QCoreApplication::setApplicationName(QStringLiteral("sondrava"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SONDRAVA_VERSION));
    {
        QCommandLineParser parser;
        const TInformationOptions options = Prepare(parser, arguments);
        if (!parser.isSet(options.Help) && !parser.isSet(options.Version))
            return;
    }
    // Asked for information: the texts in the user's language, which the translators give
    // only through an application object. The window, which makes its own, is never started.
    QCoreApplication application(argc, argv);
    InstallProgramTranslation(application);
    QCommandLineParser parser;
    const TInformationOptions options = Prepare(parser, arguments);
    if (parser.isSet(options.Help)) {
        // Qt names the executable in the usage line only once an application object exists;
        // the line is written here so that it stays the same wherever the program lies.
        const QString text = QCoreApplication::translate("sondrava", "Usage: sondrava [options]") + u'\n'
            + parser.helpText().section(u'\n', 1);
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::exit(EXIT_SUCCESS);
    }
    parser.showVersion();
}
