#include "app/WindowCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

void AnswerInformationOptions(int argc, char** argv)
{
    QStringList arguments;
    for (int each = 0; each < argc; ++each)
        arguments << QString::fromLocal8Bit(argv[each]);
    QCoreApplication::setApplicationName(QStringLiteral("sondrava"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SONDRAVA_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows a map of Japan with one marker. For the marker's point the window gives the latitude and "
        "longitude, the JMA earthquake early-warning area and its code, the prefecture, the municipality "
        "and the ground amplification factor that J-SHIS publishes, and copies them as one key=value line "
        "(コピー, or Ctrl+C). Failures are appended to HelperError.log in the directory the program was "
        "started from. sondrava-lookup(1) answers the same questions without a window."));
    // Qt's own options are single-dash words (-stylesheet, -visual): read as bundles of
    // letters they would pass for -h or -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // The options of Qt and of the browser engine are unknown here and left to them.
    parser.parse(arguments);
    // --help-all would add Qt's own options, which only an application object can list.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Qt names the executable in the usage line only once an application object exists.
        const QString text = QStringLiteral("Usage: sondrava [options]\n") + parser.helpText().section(u'\n', 1);
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::exit(EXIT_SUCCESS);
    }
    if (parser.isSet(version))
        parser.showVersion();
}
