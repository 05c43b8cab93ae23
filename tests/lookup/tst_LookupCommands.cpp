/*
 * Runs the lookup tool's mesh and info subcommands, and its command-line conventions, as separate
 * processes against a fake J-SHIS server over HTTPS. Each run's exit code, standard output,
 * standard error, error log and the requests the fake server recorded are checked. Lookup and
 * LookupIn build each run's environment, start the tool in the temporary working directory and
 * collect the three results into a TRun. FServer and FWork are shared by every slot: initTestCase
 * starts the server once, and init removes the log and resets the scenario to "arv" so that one
 * row's scenario or log never reaches the next.
 */
#include "CommaLocale.h"
#include "FakeJshis.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The result of one tool run, filled in this order by aggregate initialisation in Lookup and
// LookupIn: exit code, then standard output and standard error decoded as UTF-8.
struct TRun {
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

} // namespace

// QTest runs the private slots in declaration order, and each slot named X_data supplies the rows
// of the slot X that follows it.
class TestLookupCommands : public QObject {
    Q_OBJECT
private:
    // The environment is taken by value, so the variables added below never reach the caller's
    // copy; the caller can pass its own environment, as the preload and comma-locale tests do.
    TRun Lookup(const QStringList& arguments,
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        // These two variables send the tool to the fake server and make it trust that server's
        // certificate; they replace any value the caller's environment held.
        environment.insert(QStringLiteral("SONDRAVA_JSHIS_URL"), FServer.BaseUrl());
        environment.insert(QStringLiteral("SONDRAVA_CA_FILE"), FServer.CertificateFile());
        // Without LOCPATH the run is pinned to C.UTF-8, so the expected English texts hold
        // whatever the host's locale is; with LOCPATH set, the caller's own locale variables are
        // left as they are.
        if (!environment.contains(QStringLiteral("LOCPATH")))
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        else if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
            // With LOCPATH set a library leaks at load time; the slow unwinder sees past
            // glibc to its name, by which the leak suppressions know it.
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS"))
                                   + QStringLiteral(":fast_unwind_on_malloc=0"));
        // The environment must be set before start; changes after it would not reach the running
        // process.
        process.setProcessEnvironment(environment);
        // The tool runs in FWork, where it writes the HelperError.log that Log() reads and init
        // removes.
        process.setWorkingDirectory(FWork.path());
        process.start(QStringLiteral(SONDRAVA_LOOKUP), arguments);
        // A minute bounds a hung run; the exit code and both streams are read whether or not the
        // process ended within it.
        process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Runs the tool with only one locale variable set (LANGUAGE, which would take precedence
    // for the texts' language, removed).
    TRun LookupIn(const QString& variable, const QString& locale, const QStringList& arguments, const QByteArray& input)
    {
        // Unlike Lookup, no server URL or certificate file is added and no LOCPATH check is made,
        // so only the one locale variable given here differs from the system environment.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All four are removed before the one is set, so that variable alone decides the language;
        // for example an LC_ALL left over would win over LANG in the "by LANG" row.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            environment.remove(QLatin1String(name));
        // The variable is inserted after the removal loop, so passing one of the four removed
        // names still leaves it set.
        environment.insert(variable, locale);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(FWork.path());
        process.start(QStringLiteral(SONDRAVA_LOOKUP), arguments);
        // The input is written and the channel closed before waiting, so a subcommand reading
        // standard input sees its end instead of waiting for more until the timeout.
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Returns the error log's text, or an empty string when the file does not exist; since init
    // deletes the file before each row, an empty result means nothing was logged in this run.
    QString Log() const
    {
        QFile file(FWork.filePath(QStringLiteral("HelperError.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The fake J-SHIS server shared by every test; its scenario chooses the answer, and Requests()
    // lists what it received as JSON objects whose "target" the tests compare.
    TFakeJshis FServer;
    // The working directory of every run; QTemporaryDir removes it with its contents when the test
    // object is destroyed.
    QTemporaryDir FWork;

private Q_SLOTS:
    // Fails the whole test case if the server cannot start, printing its error, since no later
    // test could reach it.
    void initTestCase() { QVERIFY2(FServer.Start(), qPrintable(FServer.Error())); }

    // Runs before every row of every test function, not once per function.
    void init()
    {
        // Removed so that Log() reports only what this row's run wrote.
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        // Rows that need another answer set their scenario themselves; the others rely on this
        // reset.
        QVERIFY(FServer.SetScenario(QStringLiteral("arv")));
    }

    // Each row gives the server's scenario, the point as LAT LON, the expected output and exit
    // code, how many requests the server must see, the first request's target and a pattern of the
    // log.
    void mesh_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("point");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("target"); // of the request, when there is one
        QTest::addColumn<QString>("logged"); // a pattern of the log, empty for none
        // The position goes out longitude first, and its digits are those of the single-precision
        // values nearest to 35.6895 and 139.6917, not the typed text: 139.6917 becomes
        // 139.691696166992.
        const QString tokyo = QStringLiteral(
            "/map/api/sstrct/V3/meshinfo.gml?position=139.691696166992,35.6894989013672&epsg=4326");
        // Whole degrees are exact in single precision, so 35 and 135 go out unchanged.
        const QString whole = QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position=135,35&epsg=4326");
        QTest::newRow("factor") << "arv" << QStringList{"35.6895", "139.6917"} << "1.29\n" << 0 << 1 << tokyo << "";
        // At 19.99 degrees north no request is made at all, the output is an empty line and the
        // exit code is 0.
        QTest::newRow("outside the covered area") << "arv" << QStringList{"19.99", "139"} << "\n"
                                                  << 0 << 0 << ""
                                                  << "";
        // A 404 answer gives "error" and exit code 1; the log pattern, anchored at the start of
        // the whole log, requires a stamp of eight and six digits, then the method name
        // GetMeshInfo and the status line.
        QTest::newRow("failed request") << "404" << QStringList{"35", "135"} << "error\n"
                                        << 1 << 1 << whole << "^\\d{8}-\\d{6}> GetMeshInfo:HTTP/1\\.[01] 404";
        // An answer without the value is an error too, yet unlike the HTTP failure it leaves the
        // log empty.
        QTest::newRow("answer without the value") << "no-element" << QStringList{"35", "135"} << "error\n"
                                                  << 1 << 1 << whole << "";
    }
    // Only the first request's target is compared; the requests column counts all of them, and a
    // row with none skips the target check.
    void mesh()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, point);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(int, requests);
        QFETCH(QString, target);
        QFETCH(QString, logged);
        QVERIFY(FServer.SetScenario(scenario));
        const TRun run = Lookup(QStringList{QStringLiteral("mesh")} + point);
        QCOMPARE(run.ExitCode, exitCode);
        QCOMPARE(run.Output, output);
        const QJsonArray asked = FServer.Requests();
        QCOMPARE(asked.size(), requests);
        if (requests > 0)
            QCOMPARE(asked[0].toObject()[QStringLiteral("target")].toString(), target);
        // An empty pattern demands an empty log rather than being matched, since an empty regular
        // expression would match every text.
        if (logged.isEmpty())
            QCOMPARE(Log(), QString());
        else
            QVERIFY2(Log().contains(QRegularExpression(logged)), qPrintable(Log()));
    }

    // The info output echoes both coordinates as typed, then the area fields found from the
    // address, then the ground amplification factor.
    void info_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        // The longitude argument keeps its leading blank in the echoed 経度 field, so the tool
        // writes the coordinate as it was given rather than reformatting the parsed number.
        QTest::newRow("a point in Shinjuku")
            << QStringList{"--address", "東京都新宿区西新宿二丁目", "--lat", "35.6895", "--lon", " 139.6917"}
            << "緯度=35.6895,経度= 139.6917,エリア名=東京都２３区,エリアコード=350,都道府県=東京都,"
               "市区町村=新宿区,地盤増幅率=1.29\n";
        // Options may come in any order; an address naming only a prefecture yields empty area
        // fields, while the factor is still looked up for the point.
        QTest::newRow("options in another order, an address of no area")
            << QStringList{"--lon", "139.6917", "--lat", "35.6895", "--address", "東京都"}
            << "緯度=35.6895,経度=139.6917,エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=1.29\n";
        // With an empty address the area fields and the factor are all empty, yet the exit code is
        // still 0.
        QTest::newRow("empty address asks nothing")
            << QStringList{"--address", "", "--lat", "35", "--lon", "135"}
            << "緯度=35,経度=135,エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=\n";
    }
    void info()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        // Every info row must also leave standard error empty.
        const TRun run = Lookup(QStringList{QStringLiteral("info")} + arguments);
        QCOMPARE(run.Errors, QString());
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Output, output);
    }

    // One info run with four-decimal coordinates must send exactly one request, whose target
    // carries the single-precision digits shown in mesh_data.
    void infoSendsTheSinglePrecisionPoint()
    {
        Lookup({QStringLiteral("info"), QStringLiteral("--address"), QStringLiteral("東京都新宿区"),
                QStringLiteral("--lat"), QStringLiteral("35.6895"), QStringLiteral("--lon"),
                QStringLiteral("139.6917")});
        const QJsonArray requests = FServer.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(
            requests[0].toObject()[QStringLiteral("target")].toString(),
            QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position=139.691696166992,35.6894989013672&epsg=4326"));
    }

    // A client that cannot be made is a failed request like any other, not the tool's end.
    void clientThatCannotBeCreated_data()
    {
        // Both rows run with curl_easy_init returning null, so no HTTP client exists for the run.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::newRow("mesh") << QStringList{"mesh", "35", "135"} << "error\n";
        // The area fields are still filled although the server receives no request; only the
        // factor reads "error".
        QTest::newRow("info") << QStringList{"info", "--address", "東京都新宿区", "--lat", "35", "--lon", "135"}
                              << "緯度=35,経度=135,エリア名=東京都２３区,エリアコード=350,都道府県=東京都,"
                                 "市区町村=新宿区,地盤増幅率=error\n";
    }
    // The preloaded library makes client creation fail; the run must end with exit code 1, a
    // one-line reason, one log entry and no request.
    void clientThatCannotBeCreated()
    {
#ifndef SONDRAVA_NO_CURL_CLIENT
        // SONDRAVA_NO_CURL_CLIENT holds the path of the preloadable library; where it is not
        // defined the test is skipped, not failed.
        QSKIP("no preloadable libcurl stand-in on this platform");
#else
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Preloading puts the library's curl_easy_init ahead of libcurl's, so every client the
        // tool tries to make comes back null.
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SONDRAVA_NO_CURL_CLIENT));
        // The stand-in comes before a sanitizer's runtime, which would refuse that order.
        const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
        // The option is appended after a colon only when options already exist, so an empty
        // ASAN_OPTIONS becomes just "verify_asan_link_order=0".
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        const TRun run = Lookup(arguments, environment);
        QCOMPARE(run.ExitCode, 1);
        QCOMPARE(run.Output, output);
        // The message names the subcommand, taken from the first argument: "sondrava-lookup mesh:
        // …" for the mesh row.
        QCOMPARE(run.Errors,
                 QStringLiteral("sondrava-lookup %1: libcurl could not create a client\n").arg(arguments.first()));
        // Anchored at both ends, the pattern requires the log to hold exactly this one entry.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}> GetMeshInfo:libcurl could not create a client$"))
                     .match(Log())
                     .hasMatch(),
                 qPrintable(Log()));
        // No request reaches the server, because no client was ever made.
        QCOMPARE(FServer.Requests().size(), 0);
#endif
    }

    void commaLocaleChangesNoNumber_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::newRow("mesh") << QStringList{"mesh", "35.6895", "139.6917"} << "1.29\n";
        QTest::newRow("info") << QStringList{"info",    "--address", "東京都新宿区", "--lat",
                                             "35.6895", "--lon",     "139.6917"}
                              << "緯度=35.6895,経度=139.6917,エリア名=東京都２３区,エリアコード=350,都道府県=東京都,"
                                 "市区町村=新宿区,地盤増幅率=1.29\n";
    }
    void commaLocaleChangesNoNumber()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        // Build prepares the locale and the environment that uses it; when it fails its error text
        // is shown and the row fails.
        TCommaLocale commaLocale;
        QVERIFY2(commaLocale.Build(), qPrintable(commaLocale.Error()));
        // The run uses TCommaLocale's environment instead of the system's; the output and the
        // request target must still be the digits of the C.UTF-8 runs, so that locale changes
        // neither how numbers are read nor how they are written.
        const TRun run = Lookup(arguments, commaLocale.Environment());
        QCOMPARE(run.Errors, QString());
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Output, output);
        const QJsonArray requests = FServer.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(
            requests[0].toObject()[QStringLiteral("target")].toString(),
            QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position=139.691696166992,35.6894989013672&epsg=4326"));
    }

    // The copy line keeps its seven fields whatever the service writes.
    void serviceTextNeverForgesAField_data()
    {
        // arv is the text the fake server puts in its jshis:ARV answer; amplification is what the
        // copy line must show for it.
        QTest::addColumn<QString>("arv");
        QTest::addColumn<QString>("amplification");
        QTest::addColumn<QString>("logged"); // a pattern of the log, empty for none
        QTest::newRow("ordinary number") << "1.75"
                                         << "1.75"
                                         << "";
        // A comma would start a new field of the copy line, so the whole value is refused, "error"
        // is written, and the log names the character in quotes.
        QTest::newRow("a forged field") << "1.29,エリアコード=999"
                                        << "error"
                                        << "^\\d{8}-\\d{6}> GetMeshInfo:the jshis:ARV text holds \",\"$";
        // A lone sign is not a decimal number and is refused the same way.
        QTest::newRow("no value sign") << "-"
                                       << "error"
                                       << "^\\d{8}-\\d{6}> GetMeshInfo:the jshis:ARV text is not a decimal number$";
        // The carriage return is named by its code point U+000D in the log, so the log entry
        // itself holds no control character.
        QTest::newRow("a line break")
            << "1.29\r\n緯度=0"
            << "error"
            << "^\\d{8}-\\d{6}> GetMeshInfo:the jshis:ARV text holds the control character U\\+000D$";
    }
    void serviceTextNeverForgesAField()
    {
        QFETCH(QString, arv);
        QFETCH(QString, amplification);
        QFETCH(QString, logged);
        // SetArv changes only the factor text of an otherwise normal answer.
        QVERIFY(FServer.SetArv(arv));
        const TRun run = Lookup({QStringLiteral("info"), QStringLiteral("--address"), QStringLiteral("東京都"),
                                 QStringLiteral("--lat"), QStringLiteral("35"), QStringLiteral("--lon"),
                                 QStringLiteral("135")});
        // A refused value is a failed request.
        QCOMPARE(run.ExitCode, amplification == u"error" ? 1 : 0);
        QCOMPARE(run.Output,
                 QStringLiteral("緯度=35,経度=135,エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=%1\n")
                     .arg(amplification));
        if (logged.isEmpty())
            QCOMPARE(Log(), QString());
        else
            QVERIFY2(Log().contains(QRegularExpression(logged)), qPrintable(Log()));
    }

    // The command-line conventions: where each text goes and what the exit code says.
    void conventions_data()
    {
        // Scenario "500" serves the rows that must ask nothing: any request would fail and break
        // their expected exit code 0 and empty standard error.
        QTest::addColumn<QString>("scenario"); // of the J-SHIS stand-in
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output"); // a pattern of standard output
        QTest::addColumn<QString>("errors"); // a pattern of standard error
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("logged");
        // The help must list the exit statuses 0, 1 and 2, each on its own line; the test matches
        // with DotMatchesEverythingOption so that .* can cross lines.
        const QString help = QStringLiteral(
            "^Usage: sondrava-lookup SUBCOMMAND.*\nExit status:\n  0 .*\n  1 .*\n  2 [^\n]*\n");
        const QString usage = QStringLiteral("^Usage: sondrava-lookup SUBCOMMAND");
        const QString infoLine = QStringLiteral(
            "^緯度=35,経度=135,エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=新宿区,地盤増幅率=%1\n$");
        const QStringList info{"info", "--address", "東京都新宿区", "--lat", "35", "--lon", "135"};
        // --help and -h give the same text on standard output with exit code 0.
        QTest::newRow("--help") << "arv" << QStringList{"--help"} << help << "^$" << 0 << false;
        QTest::newRow("-h") << "arv" << QStringList{"-h"} << help << "^$" << 0 << false;
        QTest::newRow("--version") << "arv" << QStringList{"--version"} << "^sondrava-lookup " SONDRAVA_VERSION "\n$"
                                   << "^$" << 0 << false;
        // Misuse writes nothing to standard output, only the usage to standard error, and exits
        // with 2.
        QTest::newRow("nothing") << "arv" << QStringList{} << "^$" << usage << 2 << false;
        QTest::newRow("unknown subcommand") << "arv" << QStringList{"areas"} << "^$" << usage << 2 << false;
        // --help followed by anything else is misuse, not a request for help.
        QTest::newRow("--help with more") << "arv" << QStringList{"--help", "area"} << "^$" << usage << 2 << false;
        // --version is accepted only on its own, not after a subcommand.
        QTest::newRow("--version after a subcommand")
            << "arv" << QStringList{"mesh", "--version"} << "^$" << usage << 2 << false;
        // A subcommand's --help, wherever among its arguments, answers for that subcommand
        // alone and asks no service.
        for (const QStringList& arguments :
             {QStringList{"area", "--help"}, QStringList{"mesh", "--help"}, QStringList{"info", "--help"},
              QStringList{"point", "--help"}, QStringList{"points", "--help"},
              QStringList{"area", "東京都新宿区", "--help"},
              QStringList{"point", "--format", "csv", "--help", "35", "135"}})
            QTest::newRow(qPrintable(arguments.join(u' ')))
                << "500" << arguments
                << QStringLiteral("^Usage: sondrava-lookup %1 [^\n]+\n[^\n]+\n\nExit status and the error log: "
                                  "sondrava-lookup --help\n$")
                       .arg(arguments[0])
                << "^$" << 0 << false;
        // A successful mesh lookup writes the factor and nothing on standard error.
        QTest::newRow("mesh answered") << "arv" << QStringList{"mesh", "35", "135"} << "^1\\.29\n$"
                                       << "^$" << 0 << false;
        // The HTTP status line goes to standard error after the tool name and subcommand, and the
        // failure is logged.
        QTest::newRow("mesh refused by the service")
            << "404" << QStringList{"mesh", "35", "135"} << "^error\n$"
            << "^sondrava-lookup mesh: HTTP/1\\.[01] 404[^\n]*\n$" << 1 << true;
        // The missing element is reported on standard error with exit code 1, but leaves no log
        // entry.
        QTest::newRow("mesh answer without the value")
            << "no-element" << QStringList{"mesh", "35", "135"} << "^error\n$"
            << "^sondrava-lookup mesh: the answer holds no jshis:ARV element\n$" << 1 << false;
        // infoLine's placeholder takes a pattern, so the dot of 1.29 is escaped here, while
        // "error" needs no escaping.
        QTest::newRow("info answered") << "arv" << info << infoLine.arg(QStringLiteral("1\\.29")) << "^$" << 0 << false;
        QTest::newRow("info refused by the service")
            << "500" << info << infoLine.arg(QStringLiteral("error"))
            << "^sondrava-lookup info: HTTP/1\\.[01] 500[^\n]*\n$" << 1 << true;
    }
    // Output and error are searched with contains, so each pattern must anchor itself with ^ and $
    // where the whole stream is meant.
    void conventions()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        QFETCH(int, exitCode);
        QFETCH(bool, logged);
        QVERIFY(FServer.SetScenario(scenario));
        const TRun run = Lookup(arguments);
        QVERIFY2(run.Output.contains(QRegularExpression(output, QRegularExpression::DotMatchesEverythingOption)),
                 qPrintable(run.Output));
        QVERIFY2(run.Errors.contains(QRegularExpression(errors, QRegularExpression::DotMatchesEverythingOption)),
                 qPrintable(run.Errors));
        QCOMPARE(run.ExitCode, exitCode);
        // The log entry is still written for a failed request.
        QCOMPARE(!Log().isEmpty(), logged);
    }

    // The tool speaks the user's language where a person reads it (--help, standard error)
    // and writes the same bytes to standard output under every language, for the scripts.
    void textsFollowTheLanguage_data()
    {
        // Only this one variable is set; LookupIn removes LANGUAGE, LC_ALL, LC_MESSAGES and LANG
        // first.
        QTest::addColumn<QString>("variable"); // the one locale variable set
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output"); // the beginning of standard output
        QTest::addColumn<QString>("errors"); // the beginning of standard error
        QTest::newRow("--help, C") << "LC_ALL"
                                   << "C.UTF-8" << QStringList{"--help"}
                                   << "Usage: sondrava-lookup SUBCOMMAND [ARGUMENT...]\n"
                                   << "";
        // An English locale gives the same texts as the C locale.
        QTest::newRow("--help, English") << "LC_ALL"
                                         << "en_US.UTF-8" << QStringList{"--help"}
                                         << "Usage: sondrava-lookup SUBCOMMAND [ARGUMENT...]\n"
                                         << "";
        // The Japanese help has a second line, indented by one blank, for a subcommand's own help.
        QTest::newRow("--help, Japanese")
            << "LC_ALL"
            << "ja_JP.UTF-8" << QStringList{"--help"}
            << "使用法: sondrava-lookup SUBCOMMAND [ARGUMENT...]\n または: sondrava-lookup SUBCOMMAND --help\n"
            << "";
        // With LC_ALL removed, LANG alone selects Japanese.
        QTest::newRow("--help, Japanese by LANG")
            << "LANG"
            << "ja_JP.UTF-8" << QStringList{"--help"} << "使用法: sondrava-lookup SUBCOMMAND"
            << "";
        QTest::newRow("subcommand's --help, Japanese")
            << "LC_ALL"
            << "ja_JP.UTF-8" << QStringList{"mesh", "--help"}
            << "使用法: sondrava-lookup mesh LAT LON\n地点の J-SHIS の地盤増幅率を出力します。"
            << "";
        // The version line is the same bytes in every language.
        QTest::newRow("--version, Japanese")
            << "LC_ALL"
            << "ja_JP.UTF-8" << QStringList{"--version"} << "sondrava-lookup " SONDRAVA_VERSION "\n"
            << "";
        // A usage error leaves standard output empty and writes the Japanese usage to standard
        // error.
        QTest::newRow("usage error, Japanese") << "LC_ALL"
                                               << "ja_JP.UTF-8" << QStringList{"areas"} << ""
                                               << "使用法: sondrava-lookup SUBCOMMAND";
        // Only the start of the reason is compared; what follows the colon is the system's reason
        // for the failed open.
        QTest::newRow("a file that cannot be opened, Japanese")
            << "LC_ALL"
            << "ja_JP.UTF-8" << QStringList{"points", "no-such.csv"} << ""
            << "sondrava-lookup points: no-such.csv を開けません: ";
    }
    void textsFollowTheLanguage()
    {
        QFETCH(QString, variable);
        QFETCH(QString, locale);
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        // An empty input closes standard input at once, so no run waits for input.
        const TRun run = LookupIn(variable, locale, arguments, QByteArray());
        // Empty expected texts: nothing at all on that stream.
        QVERIFY2(output.isEmpty() ? run.Output.isEmpty() : run.Output.startsWith(output), qPrintable(run.Output));
        QVERIFY2(errors.isEmpty() ? run.Errors.isEmpty() : run.Errors.startsWith(errors), qPrintable(run.Errors));
    }

    void standardOutputIsTheSameInEveryLanguage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("english"); // standard error
        QTest::addColumn<QString>("japanese");
        QTest::newRow("area, a line of no text")
            << QStringList{"area"} << QByteArray("東京都新宿区\n\x80\n")
            << "sondrava-lookup area: line 2 is not UTF-8 or CP932 text; answered with empty fields\n"
            << "sondrava-lookup area: 2 行目は UTF-8 または CP932 の文字列ではありません。空欄で答えました\n";
        // points writes its reasons into the error column of standard output, so standard error
        // stays empty in both languages.
        QTest::newRow("points, lines that are no points: the error column stays")
            << QStringList{"points"} << QByteArray("緯度,経度\nnorth,1\n91,0,\x80\n") << ""
            << "";
    }
    void standardOutputIsTheSameInEveryLanguage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        // The same arguments and input run twice, differing only in LC_ALL.
        const TRun inEnglish = LookupIn(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"), arguments, input);
        const TRun inJapanese = LookupIn(QStringLiteral("LC_ALL"), QStringLiteral("ja_JP.UTF-8"), arguments, input);
        // An empty output would make the equality below hold trivially.
        QVERIFY(!inEnglish.Output.isEmpty());
        QCOMPARE(inJapanese.Output, inEnglish.Output);
        QCOMPARE(inJapanese.ExitCode, inEnglish.ExitCode);
        QCOMPARE(inEnglish.Errors, english);
        QCOMPARE(inJapanese.Errors, japanese);
    }

    // /dev/full accepts the open and fails every write for lack of space, so a help that cannot be
    // written must end with exit code 1 and say so on standard error.
    void helpThatCannotBeWrittenFails()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full to write to");
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(SONDRAVA_LOOKUP), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(
            QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("cannot write standard output")));
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message"); // a part of standard error
        // The number messages are compared in Japanese as shown, under the environment Lookup
        // builds.
        QTest::newRow("mesh latitude not a number")
            << QStringList{"mesh", "north", "135"} << "'north' は Single 型の値として有効な浮動小数点値ではありません";
        // 1e39 is larger than the largest single-precision value, about 3.4e38, and is refused
        // like a text that is no number.
        QTest::newRow("mesh longitude beyond single")
            << QStringList{"mesh", "35", "1e39"} << "'1e39' は Single 型の値として有効な浮動小数点値ではありません";
        QTest::newRow("mesh one argument") << QStringList{"mesh", "35"} << "Usage:";
        // A leading tab is refused, whereas info_data shows a leading blank in --lon accepted.
        QTest::newRow("info with a tab before the number")
            << QStringList{"info", "--address", "東京都新宿区", "--lat", "\t35", "--lon", "135"}
            << "'\t35' は Single 型の値として有効な浮動小数点値ではありません";
        QTest::newRow("info missing an option") << QStringList{"info", "--address", "x", "--lat", "35"} << "Usage:";
        // An option given twice is misuse even when all required options are present.
        QTest::newRow("info option twice") << QStringList{"info", "--lat", "1", "--lat", "2", "--lon", "3"} << "Usage:";
        QTest::newRow("info unknown option")
            << QStringList{"info", "--address", "x", "--lat", "1", "--lng", "2"} << "Usage:";
    }
    // Every malformed command line ends with exit code 2, nothing on standard output, and no
    // request to the server.
    void badCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const TRun run = Lookup(arguments);
        QCOMPARE(run.ExitCode, 2);
        QCOMPARE(run.Output, QString());
        QVERIFY2(run.Errors.contains(message), qPrintable(run.Errors));
        QCOMPARE(FServer.Requests().size(), 0);
    }
};

// Creates a QCoreApplication rather than a GUI one and runs every slot; the moc include supplies
// the Q_OBJECT code of this class, which is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLookupCommands)
#include "tst_LookupCommands.moc"
