/*
 * Checks the point and points subcommands from the outside: each test starts the tool through
 * Lookup or its own QProcess, with Environment() sending both services to the fake servers and,
 * when FProxyUrl is set, through a proxy. Standard output and error, exit codes, error log
 * entries, and the request counts and times the two fake servers recorded are compared with each
 * row's expectations. FJshis answers by scenario, set per row and reset to "arv" by init(); the
 * fake reverse geocoder keeps every event, so tests count its requests before a run and compare
 * the difference. initTestCase must start both servers and write one certificate bundle into FWork
 * before any run, since Environment() names that file.
 */
#include "CertificateBundle.h"
#include "ErrorLogEntries.h"
#include "FakeGsi.h"
#include "FakeJshis.h"
#include "FakeProxy.h"
#include "ToolRun.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// sondrava-lookup point and points, run as processes against HTTPS stand-ins of GSI's
// reverse geocoder and of J-SHIS on 127.0.0.1.

namespace {

// The host under which the fake GSI server records reverse-geocoder requests; ReverseEvents
// filters its events by it.
const QString ReverseHost = QStringLiteral("mreversegeocoder.gsi.go.jp");

// The request times a stand-in saw, in seconds of the machine's monotonic clock.
QList<double> JshisTimes(const QJsonArray& requests)
{
    // The times keep the order of Requests(), which the gap checks take as the order of arrival.
    QList<double> times;
    for (const QJsonValue& request : requests)
        times << request.toObject()[QStringLiteral("time")].toDouble();
    return times;
}

// The reverse geocoder's request times, on the same clock as JshisTimes, so the two lists can be
// compared point by point.
QList<double> GsiTimes(const QList<TGsiEvent>& events)
{
    QList<double> times;
    for (const TGsiEvent& event : events)
        times << event.Time;
    return times;
}

// The table of answers a misbehaving service gives, one row per answer.
void HostileAnswerColumns()
{
    // Both hostile-answer data slots call this, so CheckHostileAnswer can fetch the same five
    // columns for either service.
    QTest::addColumn<QString>("answer"); // J-SHIS: the stand-in's scenario; reverse geocoder: the point it refuses
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("reasons"); // the error column, one line of input (all the same point) each
    QTest::addColumn<QStringList>("log");     // the entries, without their timestamps
    QTest::addColumn<QList<double>>("gaps");  // the least seconds between one request to the service and the next
}

// The error column of a CSV, TSV or JSON answer line whose reason holds no comma.
QString ErrorColumn(const QString& line, const QString& format)
{
    // A JSON line is parsed and its エラー member read; a line that does not parse yields an empty
    // string.
    if (format == u"json")
        return QJsonDocument::fromJson(line.toUtf8()).object()[QStringLiteral("エラー")].toString();
    // section from index 8 returns the ninth field and everything after it, which is the error
    // column alone only because the reason holds no separator: "a,1,2,,,,,,J-SHIS: x" gives
    // "J-SHIS: x".
    return line.section(format == u"csv" ? u',' : u'\t', 8);
}

} // namespace

class TestPointCommands : public QObject {
    Q_OBJECT
private:
    // Builds a fresh environment on each call, so a proxy set or cleared between runs takes effect
    // on the next one.
    QProcessEnvironment Environment() const
    {
        // The base variables point both services at the fake servers and name the certificate
        // bundle written in initTestCase.
        QProcessEnvironment environment =
            StandInEnvironment(FJshis.BaseUrl(), FGsi.BaseUrl(), FWork.filePath(QStringLiteral("stand-ins.pem")));
        // With a proxy set, no_proxy and NO_PROXY are removed, since a listed host would be
        // reached directly and pointsThroughAProxy would see no tunnel.
        if (!FProxyUrl.isEmpty()) {
            environment.insert(QStringLiteral("https_proxy"), FProxyUrl);
            environment.remove(QStringLiteral("no_proxy"));
            environment.remove(QStringLiteral("NO_PROXY"));
        }
        return environment;
    }

    // Runs in FWork, so HelperError.log lands where ErrorLogEntries reads it.
    TToolRun Lookup(const QStringList& arguments, const QByteArray& input = QByteArray())
    {
        // The longest row waits out a Retry-After of a minute.
        return RunTool(arguments, Environment(), FWork.path(), input, 120000);
    }

    // Always writes FWork's points.csv, truncating it, so each call replaces the previous input.
    QString WriteInput(const QByteArray& bytes)
    {
        const QString path = FWork.filePath(QStringLiteral("points.csv"));
        QFile file(path);
        // An empty path tells the caller that the file could not be opened or written in full;
        // callers check it with QVERIFY.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // The stand-in reports each request on its output before answering it; a short spin of
    // the event loop collects what it has written.
    QList<TGsiEvent> ReverseEvents()
    {
        QTest::qWait(50);
        return FGsi.Events(QStringLiteral("request"), ReverseHost);
    }
    // Counts every request the fake reverse geocoder has seen since it started, so callers
    // subtract a count taken before their own run.
    qsizetype ReverseRequests() { return ReverseEvents().size(); }

    // Runs the row of a hostile answers table against the service that misbehaves; the
    // other one answers.
    void CheckHostileAnswer(bool jshis)
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, options);
        QFETCH(QStringList, reasons);
        QFETCH(QStringList, log);
        QFETCH(QList<double>, gaps);
        // For J-SHIS every row asks about one fixed point; for the reverse geocoder the row's
        // answer column is itself the point, the one the fake server misbehaves on.
        const QString point = jshis ? QStringLiteral("35.681236,139.767125") : answer;
        // The reverse-geocoder rows keep J-SHIS answering normally, so only one service fails.
        QVERIFY(FJshis.SetScenario(jshis ? answer : QStringLiteral("arv")));
        // Removed here because the whole log is compared below and this class's init() leaves the
        // log alone.
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        // Taken before the run so that only this run's reverse-geocoder events are used.
        const qsizetype reverseBefore = ReverseRequests();
        // One line of the same point per expected reason: three reasons give three identical
        // lines.
        const QByteArray input = QString(point + u'\n').repeated(reasons.size()).toUtf8();

        const TToolRun run = Lookup(QStringList{QStringLiteral("points")} + options, input);
        // Every row expects exit code 1, since every line fails at one service.
        QCOMPARE(run.ExitCode, 1);
        QStringList lines = run.Output.split(u'\n');
        QCOMPARE(lines.size(), reasons.size() + 2); // the header, the answers and the end of the last one
        for (qsizetype i = 0; i < reasons.size(); ++i) {
            // A comma or a quote would make the CSV field quoted and break ErrorColumn's split, so
            // the rows must avoid both.
            QVERIFY(!reasons[i].contains(u',') && !reasons[i].contains(u'"'));
            QCOMPARE(ErrorColumn(lines[i + 1], QStringLiteral("csv")), reasons[i]);
        }
        // ErrorLogEntries drops the timestamps; the list must match exactly, so a failure logged
        // once, as with 403, gives fewer entries than reasons.
        QCOMPARE(ErrorLogEntries(FWork.path()), log);
        QList<double> times;
        if (jshis) {
            times = JshisTimes(FJshis.Requests());
        } else {
            // Only requests for this row's latitude count, matched as "lat=30.4&" in the path, so
            // requests for other points are left out.
            const QString query = QStringLiteral("lat=%1&").arg(point.section(u',', 0, 0));
            // mid skips the events recorded before this run.
            for (const TGsiEvent& event : ReverseEvents().mid(reverseBefore)) {
                if (event.Path.contains(query))
                    times << event.Time;
            }
        }
        // One time more than gaps: gaps {1, 2, 4} need four requests whose successive differences
        // are at least 1, 2 and 4 seconds.
        QCOMPARE(times.size(), gaps.size() + 1);
        for (qsizetype i = 0; i < gaps.size(); ++i)
            QVERIFY2(times[i + 1] - times[i] >= gaps[i], qPrintable(QString::number(times[i + 1] - times[i])));
        // Rows of several lines test what the run remembers of earlier failures and stop here; a
        // single reason is also checked in the other outputs.
        if (reasons.size() != 1)
            return;

        // The same reason, byte for byte, wherever a single point's answer is written.
        const TToolRun single = Lookup(QStringList{QStringLiteral("point")} + options + point.split(u','));
        // point writes the reason to standard error after the tool and subcommand name, the same
        // text as the CSV error column.
        QCOMPARE(single.Errors, QStringLiteral("sondrava-lookup point: %1\n").arg(reasons[0]));
        // TSV and JSON must carry the same reason; SkipEmptyParts drops the empty piece after the
        // last newline, so last() is the answer line.
        for (const QString& format : {QStringLiteral("tsv"), QStringLiteral("json")}) {
            const TToolRun written = Lookup(
                QStringList{QStringLiteral("points"), QStringLiteral("--format"), format} + options, input);
            const QStringList answers = written.Output.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(ErrorColumn(answers.last(), format), reasons[0]);
        }
    }

    // The fake J-SHIS server; its scenario decides each answer, and Requests() gives each received
    // request with its time.
    TFakeJshis FJshis;
    // The fake GSI server, serving the reverse geocoder over HTTPS; its events record each
    // request's path and time.
    TFakeGsi FGsi;
    // The working directory of every run, holding the certificate bundle, points.csv, output files
    // and HelperError.log.
    QTemporaryDir FWork;
    QString FProxyUrl; // the tool's https_proxy; none when empty

private Q_SLOTS:
    // Both servers must be running before the bundle is written, since it is made from their
    // certificate files.
    void initTestCase()
    {
        QVERIFY2(FJshis.Start(), qPrintable(FJshis.Error()));
        QVERIFY(FGsi.StartHttps());
        // One file of trusted certificates for both stand-ins.
        QVERIFY(WriteCertificateBundle({FJshis.CertificateFile(), FGsi.CertificateFile()},
                                       FWork.filePath(QStringLiteral("stand-ins.pem"))));
    }

    // Only the J-SHIS scenario is reset between rows; the log and the reverse-geocoder events
    // stay, so tests that check them clear or count them themselves.
    void init() { QVERIFY(FJshis.SetScenario(QStringLiteral("arv"))); }

    // Each row gives the J-SHIS scenario, the arguments, the expected fields, exit code and
    // standard error, and how many requests each service must receive.
    void point_data()
    {
        QTest::addColumn<QString>("scenario"); // of the J-SHIS stand-in
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output"); // after 緯度=…,経度=…,
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errors"); // a part of standard error; empty: none at all
        QTest::addColumn<int>("reverseRequests");
        QTest::addColumn<int>("jshisRequests");
        // Short enough to keep the suite quick, long enough for a busy machine's handshakes.
        const QStringList quick = {"--timeout", "3", "--retries", "1"};
        // One request to each service and every field filled, with exit code 0 and nothing on
        // standard error.
        QTest::newRow("Tokyo ward")
            << "arv" << QStringList{"35.681236", "139.767125"}
            << "エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=千代田区,地盤増幅率=1.29" << 0 << ""
            << 1 << 1;
        // A town inside a district keeps the district in its municipality name.
        QTest::newRow("town in a district")
            << "arv" << QStringList{"35.809456", "139.096792"}
            << "エリア名=東京都多摩西部,エリアコード=352,都道府県=東京都,市区町村=西多摩郡奥多摩町,地盤増幅率=1.29" << 0
            << "" << 1 << 1;
        // Sapporo's area code comes out as 101, with no leading zero.
        QTest::newRow("code without its leading zero")
            << "arv" << QStringList{"43.062083", "141.354389"}
            << "エリア名=石狩地方中部,エリアコード=101,都道府県=北海道,市区町村=札幌市中央区,地盤増幅率=1.29" << 0 << ""
            << 1 << 1;
        // The two Sasebo rows share a municipality yet fall in different areas, so the point, not
        // the municipality alone, decides the area.
        QTest::newRow("Sasebo, island town")
            << "arv" << QStringList{"33.26212", "129.12431"}
            << "エリア名=長崎県五島,エリアコード=737,都道府県=長崎県,市区町村=佐世保市,地盤増幅率=1.29" << 0 << "" << 1
            << 1;
        QTest::newRow("Sasebo, mainland")
            << "arv" << QStringList{"33.18", "129.72"}
            << "エリア名=長崎県北部,エリアコード=730,都道府県=長崎県,市区町村=佐世保市,地盤増幅率=1.29" << 0 << "" << 1
            << 1;
        // Both Koshiki islands belong to the same area, while the mainland row of the same city
        // lies in another.
        QTest::newRow("Satsumasendai, Kamikoshiki")
            << "arv" << QStringList{"31.83", "129.87"}
            << "エリア名=鹿児島県甑島,エリアコード=775,都道府県=鹿児島県,市区町村=薩摩川内市,地盤増幅率=1.29" << 0 << ""
            << 1 << 1;
        QTest::newRow("Satsumasendai, Shimokoshiki")
            << "arv" << QStringList{"31.72", "129.75"}
            << "エリア名=鹿児島県甑島,エリアコード=775,都道府県=鹿児島県,市区町村=薩摩川内市,地盤増幅率=1.29" << 0 << ""
            << 1 << 1;
        QTest::newRow("Satsumasendai, mainland town sharing a character")
            << "arv" << QStringList{"31.82", "130.32"}
            << "エリア名=鹿児島県薩摩,エリアコード=770,都道府県=鹿児島県,市区町村=薩摩川内市,地盤増幅率=1.29" << 0 << ""
            << 1 << 1;
        // A 404 from J-SHIS means no data, not a failure: the factor is empty, the exit code 0 and
        // standard error silent; at sea the area fields are empty too.
        QTest::newRow("at sea, J-SHIS has no data")
            << "404" << QStringList{"35.5", "139.85"} << "エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=" << 0
            << "" << 1 << 1;
        // J-SHIS is not asked at all for a point outside its range, while the reverse geocoder
        // still is.
        QTest::newRow("outside Japan and J-SHIS's range")
            << "arv" << QStringList{"21.3", "-157.8"} << "エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=" << 0
            << "" << 1 << 0;
        // A single failure of the reverse geocoder is retried, two requests, and leaves no trace
        // in the result.
        QTest::newRow("reverse geocoder fails once, then answers")
            << "arv" << QStringList{"34.5", "135.5"}
            << "エリア名=大阪府北部,エリアコード=520,都道府県=大阪府,市区町村=大阪市北区,地盤増幅率=1.29" << 0 << ""
            << 2 << 1;
        QTest::newRow("J-SHIS fails once, then answers")
            << "503-once" << QStringList{"35.681236", "139.767125"}
            << "エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=千代田区,地盤増幅率=1.29" << 0 << ""
            << 1 << 2;
        // With a 3-second timeout and one retry both requests time out; the factor is still
        // written, and the exit code is 1.
        QTest::newRow("reverse geocoder never answers")
            << "arv" << quick + QStringList{"33", "131"}
            << "エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=1.29" << 1
            << "sondrava-lookup point: reverse geocoder: Operation timed out" << 2 << 1;
        // The silent scenario times out twice in the same way, and the area fields are still
        // written.
        QTest::newRow("J-SHIS never answers")
            << "silent" << quick + QStringList{"35.681236", "139.767125"}
            << "エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=千代田区,地盤増幅率=" << 1
            << "sondrava-lookup point: J-SHIS: Operation timed out" << 1 << 2;
        // --retries 2 allows three requests in all before the failure is reported.
        QTest::newRow("J-SHIS keeps failing")
            << "500" << QStringList{"--retries", "2", "35.681236", "139.767125"}
            << "エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=千代田区,地盤増幅率=" << 1
            << "J-SHIS: HTTP/1.1 500" << 1 << 3;
        // A 404 on land also leaves only the factor empty, with exit code 0.
        QTest::newRow("J-SHIS without data for a point on land")
            << "404" << QStringList{"35.681236", "139.767125"}
            << "エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=千代田区,地盤増幅率=" << 0 << "" << 1
            << 1;
        // An answer without the factor is an error but is not retried: one request, exit code 1.
        QTest::newRow("answer without the factor")
            << "no-element" << QStringList{"35.681236", "139.767125"}
            << "エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=千代田区,地盤増幅率=" << 1
            << "J-SHIS: the answer holds no ground amplification factor" << 1 << 1;
        // A municipal code missing from the tool's table leaves the area fields empty, while the
        // factor is still looked up.
        QTest::newRow("municipal code not in the table")
            << "arv" << QStringList{"36", "138"} << "エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=1.29" << 1
            << "reverse geocoder: municipal code 99999 is not in the table" << 1 << 1;
        QTest::newRow("reverse geocoder answer not JSON")
            << "arv" << QStringList{"34.6", "135.6"} << "エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=1.29"
            << 1 << "reverse geocoder: unexpected answer of the reverse geocoder" << 1 << 1;
    }
    void point()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, errors);
        QFETCH(int, reverseRequests);
        QFETCH(int, jshisRequests);
        QVERIFY(FJshis.SetScenario(scenario));
        const qsizetype reverseBefore = ReverseRequests();
        const TToolRun run = Lookup(QStringList{QStringLiteral("point")} + arguments);
        // Options may come before the point, so latitude and longitude are the last two arguments.
        const QString latitude = arguments[arguments.size() - 2];
        const QString longitude = arguments.last();
        // The line echoes both coordinates and always puts a blank after 経度=, then the row's
        // fields.
        QCOMPARE(run.Output, QStringLiteral("緯度=%1,経度= %2,%3\n").arg(latitude, longitude, output));
        QCOMPARE(run.ExitCode, exitCode);
        if (errors.isEmpty())
            QCOMPARE(run.Errors, QString());
        else
            QVERIFY2(run.Errors.contains(errors), qPrintable(run.Errors));
        // The difference of two counts taken around the run, since the fake reverse geocoder keeps
        // earlier tests' events.
        QCOMPARE(ReverseRequests() - reverseBefore, reverseRequests);
        QCOMPARE(FJshis.Requests().size(), jshisRequests);
    }

    void pointRefusesAFactorThatWouldForgeAField()
    {
        // SetArv replaces only the factor text of an otherwise normal answer.
        QVERIFY(FJshis.SetArv(QStringLiteral("1.29,エリアコード=999")));
        const TToolRun run = Lookup({QStringLiteral("point"), QStringLiteral("35.681236"), QStringLiteral("139.767125")});
        QCOMPARE(run.Output,
                 QStringLiteral("緯度=35.681236,経度= 139.767125,エリア名=東京都２３区,エリアコード=350,"
                                "都道府県=東京都,市区町村=千代田区,地盤増幅率=\n"));
        // The area fields stay filled; the refused factor alone makes the exit code 1.
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Errors.contains(QStringLiteral("J-SHIS: the jshis:ARV text holds \",\"")), qPrintable(run.Errors));
        QCOMPARE(FJshis.Requests().size(), 1); // refused, not tried again
    }

    void pointFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("output");
        // The label column comes first and is empty for a point given on the command line; the
        // error column comes last and is empty on success.
        QTest::newRow("tsv") << "tsv"
                             << "ラベル\t緯度\t経度\tエリア名\tエリアコード\t都道府県\t市区町村\t地盤増幅率\tエラー\n"
                                "\t43.062083\t141.354389\t石狩地方中部\t101\t北海道\t札幌市中央区\t1.29\t\n";
        // JSON writes every field as a string, numbers included, in the order of the TSV header,
        // and no header line.
        QTest::newRow("json")
            << "json"
            << "{\"ラベル\":\"\",\"緯度\":\"43.062083\",\"経度\":\"141.354389\",\"エリア名\":\"石狩地方中部\","
               "\"エリアコード\":\"101\",\"都道府県\":\"北海道\",\"市区町村\":\"札幌市中央区\","
               "\"地盤増幅率\":\"1.29\",\"エラー\":\"\"}\n";
    }
    void pointFormats()
    {
        QFETCH(QString, format);
        QFETCH(QString, output);
        const TToolRun run = Lookup({QStringLiteral("point"), QStringLiteral("--format"), format,
                                 QStringLiteral("43.062083"), QStringLiteral("141.354389")});
        QCOMPARE(run.Errors, QString());
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Output, output);
    }

    void pointsFromAFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("output");
        QTest::newRow("csv")
            << "csv"
            << "ラベル,緯度,経度,エリア名,エリアコード,都道府県,市区町村,地盤増幅率,エラー\n"
               "\"Head office, Tokyo \"\"A\"\"\",35.681236,139.767125,東京都２３区,350,東京都,千代田区,1.29,\n"
               "\"奥多摩 \"\"annex\"\"\",35.809456,139.096792,東京都多摩西部,352,東京都,西多摩郡奥多摩町,1.29,\n"
               ",,,,,,,,line 5: latitude 'north' is not a number\n"
               "\"sea, east\",35.5,139.85,,,,,1.29,\n"
               "q,,,,,,,,line 7: latitude 91 is out of range (-90 to 90)\n"
               ",,,,,,,,line 8: latitude 'NaN' is not a number\n"
               ",,,,,,,,\"line 9: expected LAT,LON or LAT,LON,LABEL\"\n"
               ",,,,,,,,line 10: text after a closing quote\n"
               ",33.26212,129.12431,長崎県五島,737,長崎県,佐世保市,1.29,\n";
        // Only the start of the first object is compared: the label's doubled quotes become
        // escaped quotes in JSON.
        QTest::newRow("json lines") << "json"
                                    << "{\"ラベル\":\"Head office, Tokyo \\\"A\\\"\",\"緯度\":\"35.681236\"";
    }
    void pointsFromAFile()
    {
        QFETCH(QString, format);
        QFETCH(QString, output);
        const QString path = WriteInput("lat,lon,label\r\n"
                                        "35.681236,139.767125,\"Head office, Tokyo \"\"A\"\"\"\r\n"
                                        "\r\n"
                                        "35.809456\t139.096792\t奥多摩 \"annex\"\r\n"
                                        "north,139\r\n"
                                        " 35.5 , 139.85 ,sea, east\r\n"
                                        "91,139,q\r\n"
                                        "NaN,139\r\n"
                                        "35\r\n"
                                        "\"35\"x,139\r\n"
                                        "   \r\n"
                                        "33.26212,129.12431\r\n");
        QVERIFY(!path.isEmpty());
        const TToolRun run = Lookup({QStringLiteral("points"), QStringLiteral("--format"), format, path});
        QCOMPARE(run.Errors, QString()); // no progress line: standard error is no terminal
        // Exit code 1 because some lines failed, although every good line is answered.
        QCOMPARE(run.ExitCode, 1);
        if (format == u"csv") {
            QCOMPARE(run.Output, output);
            return;
        }
        // The JSON rows are checked by line: the first object's start and the third one's end.
        const QStringList lines = run.Output.split(u'\n');
        QCOMPARE(lines.size(), 10); // nine objects and the end of the last line
        QVERIFY2(lines[0].startsWith(output), qPrintable(lines[0]));
        QVERIFY(lines[2].endsWith(u"\"line 5: latitude 'north' is not a number\"}"));
        QCOMPARE(lines.last(), QString());
    }

    void pointsHeaderAndBadLines_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("output"); // after the header line
        const QString notANumber = QStringLiteral(",,,,,,,,line 2: latitude 'north' is not a number\n");
        QTest::newRow("Japanese header") << QByteArray("緯度,経度,名前\nnorth,1\n") << notANumber;
        QTest::newRow("tab-separated header") << QByteArray("Latitude\tLongitude\nnorth,1\n") << notANumber;
        QTest::newRow("spreadsheet's byte order mark before the header")
            << QByteArray("\xef\xbb\xbflat,lon\r\nnorth,1\r\n") << notANumber;
        QTest::newRow("quoted header") << QByteArray("\"lat\",\"lng\"\r\nnorth,1\r\n") << notANumber;
        QTest::newRow("only the first line can be one") << QByteArray("north,1\nlat,lon\n")
                                                        << ",,,,,,,,line 1: latitude 'north' is not a number\n"
                                                           ",,,,,,,,line 2: latitude 'lat' is not a number\n";
        // "x;y" is neither a header nor a point, and its reason holds commas, so it is quoted.
        QTest::newRow("no header names") << QByteArray("x;y\n")
                                         << ",,,,,,,,\"line 1: expected LAT,LON or LAT,LON,LABEL\"\n";
        QTest::newRow("empty latitude") << QByteArray(",139\n") << ",,,,,,,,line 1: latitude '' is not a number\n";
        // A label after an empty longitude is still written.
        QTest::newRow("empty longitude") << QByteArray("35,,x\n") << "x,,,,,,,,line 1: longitude '' is not a number\n";
        // 1e400 overflows a double and is refused as not a number, as inf is.
        QTest::newRow("beyond double") << QByteArray("1e400,139\n")
                                       << ",,,,,,,,line 1: latitude '1e400' is not a number\n";
        QTest::newRow("infinity") << QByteArray("35,inf\n") << ",,,,,,,,line 1: longitude 'inf' is not a number\n";
        // 180.5 is outside the range; 180 itself is accepted, as pointsEdgeLines shows.
        QTest::newRow("longitude out of range")
            << QByteArray("35,180.5\n") << ",,,,,,,,line 1: longitude 180.5 is out of range (-180 to 180)\n";
        QTest::newRow("quote not closed")
            << QByteArray("35,139,\"Tokyo\n") << ",,,,,,,,line 1: a quote is not closed\n";
        QTest::newRow("text after the quoted label")
            << QByteArray("35,139,\"a\",b\n") << ",,,,,,,,line 1: text after the quoted label\n";
        // Latitude 91 would be out of range, yet the reason is the undecodable label, so decoding
        // is checked before the range.
        QTest::newRow("a label of bytes that are no text")
            << QByteArray("91,0,\xff\xfe\n") << ",,,,,,,,line 1: not UTF-8 or CP932 text\n";
        // 70000 bytes exceed the 65536-byte limit of one line.
        QTest::newRow("line over the length limit") << QByteArray(70000, '1') + "\n"
                                                    << ",,,,,,,,line 1: longer than 65536 bytes\n";
        // Only blank lines: the header alone and exit code 0.
        QTest::newRow("nothing but blank lines") << QByteArray("\n \r\n\t\n") << "";
    }
    void pointsHeaderAndBadLines()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, output);
        const qsizetype reverseBefore = ReverseRequests();
        const TToolRun run = Lookup({QStringLiteral("points")}, input);
        QCOMPARE(run.Output,
                 QStringLiteral("ラベル,緯度,経度,エリア名,エリアコード,都道府県,市区町村,地盤増幅率,エラー\n")
                     + output);
        // Exit code 1 whenever any answer line was expected.
        QCOMPARE(run.ExitCode, output.isEmpty() ? 0 : 1);
        // A line without a point asks neither service about anything.
        QCOMPARE(FJshis.Requests().size(), 0);
        QCOMPARE(ReverseRequests(), reverseBefore);
    }

    // Lists as Japanese Windows and its spreadsheets save them. A latitude out of range shows
    // how a label was read without asking any service; one point goes all the way.
    void pointsInputEncodings_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("output"); // after the header line
        // Every row's points are out of range, so the labels show how each line was decoded
        // without any request.
        const QString range = QStringLiteral(",,,,,,,,line %1: latitude 91 is out of range (-90 to 90)\n");
        // CP932: 本社, 支社, 表①ソ (表 and ソ end in 5C, "\" in ASCII; ① is an NEC extension), the
        // header 緯度,経度,名称.
        const QByteArray headOffice("\x96\x7b\x8e\xd0");
        const QByteArray branch("\x8e\x78\x8e\xd0");
        const QByteArray extended("\x95\x5c\x87\x40\x83\x5c");
        const QByteArray header("\x88\xdc\x93\x78\x2c\x8c\x6f\x93\x78\x2c\x96\xbc\x8f\xcc");
        QTest::newRow("UTF-8") << QStringList{} << QByteArray("91,0,本社\n") << "本社" + range.arg(1);
        QTest::newRow("UTF-8 with a byte order mark, CR LF") << QStringList{}
                                                             << QByteArray("\xef\xbb\xbf"
                                                                           "91,0,本社\r\n91,0,支社\r\n")
                                                             << "本社" + range.arg(1) + "支社" + range.arg(2);
        QTest::newRow("CP932 header and labels, CR LF")
            << QStringList{} << header + "\r\n91,0," + headOffice + "\r\n\"91\",\"0\",\"" + branch + "\"\r\n"
            << "本社" + range.arg(2) + "支社" + range.arg(3);
        // Trail bytes equal to an ASCII byte must stay part of their characters and not split the
        // label.
        QTest::newRow("CP932 trail bytes that are ASCII, extensions") << QStringList{} << "91,0," + extended + "\n"
                                                                      << QStringLiteral("表①ソ") + range.arg(1);
        // A CP932 label on a point in range is answered in full by both services.
        QTest::newRow("CP932 point, answered")
            << QStringList{} << "35.681236,139.767125," + headOffice + "\r\n"
            << QStringLiteral("本社,35.681236,139.767125,東京都２３区,350,東京都,千代田区,1.29,\n");
        QTest::newRow("a line of neither among lines of both")
            << QStringList{} << "91,0,本社\n91,0,\x80\n91,0," + branch + "\n"
            << "本社" + range.arg(1) + ",,,,,,,,line 2: not UTF-8 or CP932 text\n" + "支社" + range.arg(3);
        // chopped(1) drops the last byte, leaving a lead byte with nothing after it.
        QTest::newRow("a character cut off by the line end") << QStringList{} << "91,0," + headOffice.chopped(1) + "\n"
                                                             << ",,,,,,,,line 1: not UTF-8 or CP932 text\n";
        // With UTF-8 forced, the CP932 line fails and its reason drops "or CP932".
        QTest::newRow("UTF-8 forced refuses CP932")
            << QStringList{"--input-encoding", "utf-8"} << "91,0," + headOffice + "\n91,0,本社\n"
            << ",,,,,,,,line 1: not UTF-8 text\n" + QStringLiteral("本社") + range.arg(2);
        // C3 A7 is ç in UTF-8 and ﾃｧ in CP932.
        QTest::newRow("CP932 forced reads what UTF-8 would take")
            << QStringList{"--input-encoding", "cp932"} << QByteArray("91,0,\xc3\xa7\n")
            << QStringLiteral("ﾃｧ") + range.arg(1);
    }
    void pointsInputEncodings()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(QString, output);
        const TToolRun run = Lookup(QStringList{QStringLiteral("points")} + options, input);
        QCOMPARE(run.Output,
                 QStringLiteral("ラベル,緯度,経度,エリア名,エリアコード,都道府県,市区町村,地盤増幅率,エラー\n")
                     + output);
        QCOMPARE(run.Errors, QString());
        // A line number in the output means that a reason was written, which alone makes the exit
        // code 1.
        QCOMPARE(run.ExitCode, output.contains(QStringLiteral("line ")) ? 1 : 0);
    }

    // A byte order mark, only when asked for, before anything else the command writes.
    void byteOrderMark_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("start"); // of standard output
        // The header's first bytes, as UTF-8, without a mark.
        const QByteArray header("ラベル,緯度,経度,");
        QTest::newRow("points CSV") << QStringList{"points", "--bom"} << QByteArray("91,0\n")
                                    << "\xef\xbb\xbf" + header;
        QTest::newRow("points without") << QStringList{"points"} << QByteArray("91,0\n") << header;
        QTest::newRow("points TSV, option after another")
            << QStringList{"points", "--format", "tsv", "--bom"} << QByteArray("91,0\n")
            << QByteArray("\xef\xbb\xbfラベル\t緯度\t");
        QTest::newRow("points JSON: before the first object") << QStringList{"points", "--bom", "--format", "json"}
                                                              << QByteArray("91,0\n") << QByteArray("\xef\xbb\xbf{");
        // With empty input the mark and the header are still written.
        QTest::newRow("points without any point: the mark and the header")
            << QStringList{"points", "--bom"} << QByteArray() << "\xef\xbb\xbf" + header;
        QTest::newRow("point CSV") << QStringList{"point", "--bom", "--format", "csv", "43.062083", "141.354389"}
                                   << QByteArray() << "\xef\xbb\xbf" + header;
        // The single-point line format, too, begins with the mark.
        QTest::newRow("point line") << QStringList{"point", "--bom", "43.062083", "141.354389"} << QByteArray()
                                    << QByteArray("\xef\xbb\xbf緯度=43.062083,経度= 141.354389,");
    }
    void byteOrderMark()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, start);
        const TToolRun run = Lookup(arguments, input);
        // OutputBytes holds standard output undecoded, so the mark is compared as its three bytes.
        QVERIFY2(run.OutputBytes.startsWith(start), run.OutputBytes.constData());
        // One mark only, never one per line.
        QCOMPARE(run.OutputBytes.count("\xef\xbb\xbf"), start.startsWith("\xef\xbb\xbf") ? 1 : 0);
    }

    // The copy line as the window copies it: coordinates as the page writes them (at most six
    // decimals), the longitude after a blank, as the marker polling leaves it in the grid.
    void pointCopyLineCoordinates_data()
    {
        QTest::addColumn<QStringList>("point");
        QTest::addColumn<QString>("coordinates");
        QTest::newRow("six decimals") << QStringList{"43.062083", "141.354389"} << "緯度=43.062083,経度= 141.354389,";
        // Rounded to six decimals: 43.0620834 gives 43.062083 and 141.3543886 gives 141.354389.
        QTest::newRow("more decimals rounded")
            << QStringList{"43.0620834", "141.3543886"} << "緯度=43.062083,経度= 141.354389,";
        // 43.50 gives 43.5, and 141.0 gives 141.
        QTest::newRow("trailing zeros dropped") << QStringList{"43.50", "141.0"} << "緯度=43.5,経度= 141,";
        QTest::newRow("negative, far from Japan") << QStringList{"-33.8688", "-70.5"} << "緯度=-33.8688,経度= -70.5,";
    }
    void pointCopyLineCoordinates()
    {
        QFETCH(QStringList, point);
        QFETCH(QString, coordinates);
        const TToolRun run = Lookup(QStringList{QStringLiteral("point")} + point);
        // Only the start of the line is compared, so whatever the services answer for the point
        // does not matter.
        QVERIFY2(run.Output.startsWith(coordinates), qPrintable(run.Output));
    }

    // Lines at the edges of the input rules, and labels that the output must quote or flatten.
    void pointsEdgeLines_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("output"); // after the header line, fields joined by the format's separator
        QTest::addColumn<int>("exitCode");
        const QString range = QStringLiteral("line 1: latitude 91 is out of range (-90 to 90)");
        // Exactly ±90 and ±180 are accepted; the services give nothing there and no reason is
        // written, so the exit code is 0.
        QTest::newRow("coordinates at their limits") << "csv" << QByteArray("90,180,north east\n-90,-180,south west\n")
                                                     << "north east,90,180,,,,,,\nsouth west,-90,-180,,,,,,\n"
                                                     << 0;
        // A tab-separated line keeps the comma inside its label, which the CSV output then quotes.
        QTest::newRow("tab-separated line with a comma in the label")
            << "csv" << QByteArray("35.681236\t139.767125\tHead office, Tokyo\n")
            << "\"Head office, Tokyo\",35.681236,139.767125,東京都２３区,350,東京都,千代田区,1.29,\n"
            << 0;
        // The quoted input label keeps its blanks, and the output quotes it again to keep them.
        QTest::newRow("CSV label with blanks at its ends is quoted")
            << "csv" << QByteArray("91,0,\" Tokyo \"\n") << "\" Tokyo \",,,,,,,," + range + "\n"
            << 1;
        // Readers that know Unicode's line breaks end a line at NEL and at U+2028 and U+2029.
        QTest::newRow("label with Unicode line breaks keeps its line")
            << "csv" << QStringLiteral("91,0,a\u0085b\u2028c\u2029d\n").toUtf8() << "a b c d,,,,,,,," + range + "\n"
            << 1;
        // The label "a", tab, "b" becomes "a b", so it cannot add a TSV column.
        QTest::newRow("TSV label holding a tab keeps its line")
            << "tsv" << QByteArray("91\t0\ta\tb\n") << "a b\t\t\t\t\t\t\t\t" + range + "\n"
            << 1;
        // The override character becomes a blank; the label then begins with a blank and holds a
        // comma, so it is quoted as " 12,34".
        QTest::newRow("CSV label with a right-to-left override keeps its row's order")
            << "csv"
            << QByteArray("91,0,\xe2\x80\xae"
                          "12,34\n")
            << "\" 12,34\",,,,,,,," + range + "\n"
            << 1;
        // A character beyond U+FFFF, four bytes in UTF-8, becomes a single blank.
        QTest::newRow("TSV label with a tag character beyond U+FFFF") << "tsv"
                                                                      << QByteArray("91\t0\ta\xf3\xa0\x81\x81"
                                                                                    "b\n")
                                                                      << "a b\t\t\t\t\t\t\t\t" + range + "\n"
                                                                      << 1;
    }
    void pointsEdgeLines()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, input);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        const TToolRun run = Lookup({QStringLiteral("points"), QStringLiteral("--format"), format}, input);
        // The header is built with the row's separator, so one comparison serves CSV and TSV rows.
        const QString header = QStringList{"ラベル",   "緯度",     "経度",       "エリア名", "エリアコード",
                                           "都道府県", "市区町村", "地盤増幅率", "エラー"}
                                   .join(format == u"tsv" ? u'\t' : u',');
        QCOMPARE(run.Output, header + u'\n' + output);
        QCOMPARE(run.ExitCode, exitCode);
    }

    // Without a header the first line is already a point, and a comma line may be followed by a
    // tab line.
    void pointsReadsStandardInputWithoutAHeader()
    {
        const TToolRun run = Lookup({QStringLiteral("points"), QStringLiteral("--format"), QStringLiteral("tsv")},
                                "35.681236,139.767125\n33.18\t129.72\tSasebo\n");
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Output,
                 QStringLiteral("ラベル\t緯度\t経度\tエリア名\tエリアコード\t都道府県\t市区町村\t地盤増幅率\tエラー\n"
                                "\t35.681236\t139.767125\t東京都２３区\t350\t東京都\t千代田区\t1.29\t\n"
                                "Sasebo\t33.18\t129.72\t長崎県北部\t730\t長崎県\t佐世保市\t1.29\t\n"));
    }

    // Four points: each service gets four requests at least a second apart, and the i-th requests
    // of the two services come within 0.9 seconds of each other.
    void pointsAsksEachServiceAtMostOnceASecondSideBySide()
    {
        const qsizetype reverseBefore = ReverseRequests();
        const TToolRun run = Lookup({QStringLiteral("points")},
                                "35.681236,139.767125\n35.809456,139.096792\n33.18,129.72\n31.82,130.32\n");
        QCOMPARE(run.ExitCode, 0);
        const QList<double> jshis = JshisTimes(FJshis.Requests());
        const QList<double> reverse = GsiTimes(ReverseEvents().mid(reverseBefore));
        QCOMPARE(jshis.size(), 4);
        QCOMPARE(reverse.size(), 4);
        // Checked for each service separately; the two lists are only compared pairwise below.
        for (const QList<double>& times : {jshis, reverse}) {
            for (qsizetype i = 1; i < times.size(); ++i)
                QVERIFY2(times[i] - times[i - 1] >= 1.0, qPrintable(QString::number(times[i] - times[i - 1])));
        }
        // Side by side: the two services are asked about each point at about the same time,
        // not one after the other.
        for (qsizetype i = 0; i < 4; ++i)
            QVERIFY2(qAbs(jshis[i] - reverse[i]) < 0.9, qPrintable(QString::number(jshis[i] - reverse[i])));
    }

    // Runs the tool under script so that standard error is a terminal, which makes the tool write
    // its progress.
    void progressOnATerminal()
    {
        // util-linux's script gives the tool a terminal for its standard streams.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("no script command to provide a terminal");
        // A file, not standard input, so the progress can tell how much of the file is done.
        const QString path = WriteInput("35.681236,139.767125\n33.18,129.72\n");
        QVERIFY(!path.isEmpty());
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(FWork.path());
        // -q keeps script quiet, -e returns the tool's exit code, -c runs the command, and
        // /dev/null discards the typescript; the paths are single-quoted for the shell.
        process.start(script,
                      {QStringLiteral("-qec"),
                       QStringLiteral("'%1' points '%2'").arg(QStringLiteral(SONDRAVA_LOOKUP), path),
                       QStringLiteral("/dev/null")});
        QVERIFY(process.waitForFinished(60000));
        // Progress and answers share the terminal, so both arrive on script's standard output.
        const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
        // Before the first answer there is no count or rate to tell.
        QVERIFY2(!terminal.contains(QStringLiteral("\r0 points")), qPrintable(terminal));
        // The input is a file: how much of it is done, and the time left.
        QVERIFY2(terminal.contains(
                     QRegularExpression(QStringLiteral("\r1 points, [0-9.]+/s, [0-9]+% of the file, 0:0[0-9] left"))),
                 qPrintable(terminal));
        // After the second and last point the whole file is done and no time is left.
        QVERIFY2(
            terminal.contains(QRegularExpression(QStringLiteral("\r2 points, [0-9.]+/s, 100% of the file, 0:00 left"))),
            qPrintable(terminal));
        // Each answer starts on a cleared line, and the last progress is taken away.
        QVERIFY(terminal.contains(QStringLiteral("\r\x1b[K,33.18,129.72,長崎県北部,730")));
        QVERIFY(terminal.endsWith(QStringLiteral("\r\x1b[K")));
    }

    void interruptingKeepsEveryFinishedLine()
    {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(FWork.path());
        process.start(QStringLiteral(SONDRAVA_LOOKUP), {QStringLiteral("points")});
        // Five points labelled a to e, one letter each, so every answer line can be matched to its
        // input.
        process.write("35.681236,139.767125,a\n35.809456,139.096792,b\n33.18,129.72,c\n31.82,130.32,d\n"
                      "33.26212,129.12431,e\n");
        process.closeWriteChannel();
        QByteArray output;
        // Reads until the header and two answers are in, or until 15 seconds pass without data.
        while (output.count('\n') < 3 && process.waitForReadyRead(15000))
            output += process.readAllStandardOutput();
        QCOMPARE(output.count('\n'), 3); // the header and two answers
        // terminate sends SIGTERM while the remaining points may still be in progress.
        process.terminate();
        QVERIFY(process.waitForFinished(15000));
        output += process.readAllStandardOutput();
        // The output must end with a newline: no line is left half-written.
        QVERIFY(output.endsWith('\n'));
        const QList<QByteArray> lines = output.trimmed().split('\n');
        // At least the three lines already read, and fewer than six, so the run stopped before the
        // fifth point was answered.
        QVERIFY2(lines.size() >= 3 && lines.size() < 6, output.constData());
        // Each answer is whole and in input order: answer line i starts with the i-th label and a
        // comma.
        for (qsizetype i = 1; i < lines.size(); ++i)
            QCOMPARE(lines[i].left(2), QByteArray(1, "abcde"[i - 1]) + ',');
    }

    void pointsEndOnAFailedWrite()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full to write to");
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(FWork.path());
        // /dev/full fails the header's write, the first output of the run.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(SONDRAVA_LOOKUP), {QStringLiteral("points")});
        process.write("35.681236,139.767125\n33.18,129.72\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        // Exit code 1 and the reason on standard error, with nothing asked.
        QCOMPARE(process.exitCode(), 1);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("cannot write standard output")), qPrintable(errors));
        // The header could not be written: no service is asked about a point whose answer
        // has nowhere to go.
        QCOMPARE(FJshis.Requests().size(), 0);
    }

    // A failed write ends the run at once, also while a service asks to be left alone for ten
    // minutes: the wait is cut short and nothing more is asked. The output file may grow by the
    // header only, so the first answer cannot be written.
    void pointsStopAtOnceWhenTheOutputFails()
    {
        // The scenario asks for a wait of ten minutes, far longer than the minute allowed below.
        QVERIFY(FJshis.SetScenario(QStringLiteral("429-retry-after-600")));
        const QByteArray header = "ラベル,緯度,経度,エリア名,エリアコード,都道府県,市区町村,地盤増幅率,エラー\n";
        const QString outputPath = FWork.filePath(QStringLiteral("limited.csv"));
        QFile::remove(outputPath);
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(FWork.path());
        process.setStandardOutputFile(outputPath);
        // The child's file size limit equals the header's byte count, so the header fits exactly
        // and the first answer's write fails.
        process.setChildProcessModifier([size = rlim_t(header.size())] {
            const rlimit limit{size, size};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails instead of ending the tool
        });
        // --retries 0 keeps the first point from being asked again.
        process.start(QStringLiteral(SONDRAVA_LOOKUP),
                      {QStringLiteral("points"), QStringLiteral("--retries"), QStringLiteral("0")});
        process.write("35.681236,139.767125\n33.18,129.72\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000)); // not ten minutes
        // A normal exit, not death by a signal, which ignoring SIGXFSZ makes possible.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("cannot write standard output")), qPrintable(errors));
        QFile output(outputPath);
        QVERIFY(output.open(QIODevice::ReadOnly));
        // The file holds exactly the header, nothing of the first answer.
        QCOMPARE(output.readAll(), header);
        // The first point's request, answered with the wait, and none after it.
        QCOMPARE(FJshis.Requests().size(), 1);
    }

    // SIGINT while the output goes into a pipe that is read slowly: the lines written are
    // whole, the last one too, and the exit status says which signal ended the run. The
    // lines are bad ones, answered without asking a service, so that there are many at once.
    void pointsInterruptedIntoASlowPipeEndInWholeLines_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        // The exit codes are 128 plus the signal's number: 2 for SIGINT, 15 for SIGTERM.
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }
    void pointsInterruptedIntoASlowPipeEndInWholeLines()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QByteArray input;
        // 200000 lines whose latitude is "north", each answered at once without asking a service.
        for (int i = 0; i < 200000; ++i)
            input += "north," + QByteArray::number(i) + ",label-" + QByteArray::number(i) + "\n";
        const QString inputPath = WriteInput(input);
        QVERIFY(!inputPath.isEmpty());
        const QString outputPath = FWork.filePath(QStringLiteral("slowly-read.csv"));
        QFile::remove(outputPath);
        QProcess reader; // takes 4 KiB every 5 ms
        reader.setStandardOutputFile(outputPath);
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        tool.setWorkingDirectory(FWork.path());
        tool.setStandardOutputProcess(&reader);
        // Python copies at most 4096 bytes per read and sleeps 5 ms, holding the pipe to about 800
        // KiB a second.
        reader.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, time\n"
                                     "while block := sys.stdin.buffer.read1(4096):\n"
                                     "    sys.stdout.buffer.write(block); sys.stdout.flush(); time.sleep(0.005)\n")});
        // The tool's standard output goes into the reader's standard input, set before the tool
        // starts.
        tool.start(QStringLiteral(SONDRAVA_LOOKUP), {QStringLiteral("points"), inputPath});
        QVERIFY(tool.waitForStarted());
        // Well into the output: the tool is writing, held up by the reader.
        while (QFileInfo(outputPath).size() < 256 * 1024 && tool.state() == QProcess::Running)
            QTest::qWait(10);
        // The tool must still be running, or the signal would find no run to interrupt.
        QCOMPARE(tool.state(), QProcess::Running);
        ::kill(pid_t(tool.processId()), signal);
        QVERIFY(tool.waitForFinished(60000));
        // The reader ends once the tool's exit closes the pipe and it has copied what remained.
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), exitCode);
        QFile output(outputPath);
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QByteArray written = output.readAll();
        QVERIFY(written.endsWith('\n'));
        const QList<QByteArray> lines = written.chopped(1).split('\n');
        // More than 1000 lines were written, and no more than the header plus 200000 answers.
        QVERIFY2(lines.size() > 1000 && lines.size() < 200001, QByteArray::number(lines.size()).constData());
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray expected = "label-" + QByteArray::number(i - 1) + ",,,,,,,,line " + QByteArray::number(i)
                + ": latitude 'north' is not a number";
            QCOMPARE(lines[i], expected);
        }
    }

    // A thread that cannot be started ends the run with its reason, whichever it is: those
    // started before it are stopped and joined, the reader too, which waits for input that
    // does not come (the input stays open).
    void pointsThreadThatCannotStart_data()
    {
        // The numbering follows the order in which the tool starts its threads, counted by the
        // preloaded library from 1.
        QTest::addColumn<int>("thread"); // the how-manieth thread the tool starts
        QTest::newRow("the signals' watcher") << 1;
        QTest::newRow("the reader") << 2;
        QTest::newRow("the reverse geocoder's worker") << 3;
        QTest::newRow("J-SHIS's worker") << 4;
    }
    // Whichever thread fails, the run ends normally with exit code 1, one line of reason and no
    // request.
    void pointsThreadThatCannotStart()
    {
#ifndef SONDRAVA_FAILING_THREAD
        QSKIP("no preloadable thread library stand-in on this platform");
#else
        QFETCH(int, thread);
        QProcessEnvironment environment = Environment();
        // The preloaded library makes only the thread of the number in SONDRAVA_FAILING_THREAD
        // fail with EAGAIN; every other starts normally.
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SONDRAVA_FAILING_THREAD));
        environment.insert(QStringLiteral("SONDRAVA_FAILING_THREAD"), QString::number(thread));
        // The stand-in comes before a sanitizer's runtime, which would refuse that order.
        const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(FWork.path());
        // Standard input is never written or closed, so the reader thread waits for input unless
        // the failure stops it.
        process.start(QStringLiteral(SONDRAVA_LOOKUP), {QStringLiteral("points")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // The reason is EAGAIN's system text on a single line of standard error.
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("sondrava-lookup points: cannot start a thread: Resource temporarily unavailable\n"));
        QCOMPARE(FJshis.Requests().size(), 0);
#endif
    }

    // Behind a proxy the services' failures keep their meaning: a busy J-SHIS is asked again,
    // its "no data" is no error, a lasting failure names the proxy.
    void pointsThroughAProxy_data()
    {
        QTest::addColumn<QString>("scenario"); // of the J-SHIS stand-in
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("output"); // after the header; "PROXY" stands for the proxy's address
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("jshisRequests");
        // A 404 through the proxy is still no data: empty fields, no reason and exit code 0.
        QTest::newRow("no data at sea (404)") << "404" << QByteArray("35.5,139.85,sea\n") << "sea,35.5,139.85,,,,,,\n"
                                              << 0 << 1;
        QTest::newRow("no data on land (404)") << "404" << QByteArray("35.681236,139.767125,station\n")
                                               << "station,35.681236,139.767125,東京都２３区,350,東京都,千代田区,,\n"
                                               << 0 << 1;
        // A 503 once is asked again through the proxy and then answered in full.
        QTest::newRow("busy once (503), asked again")
            << "503-once" << QByteArray("35.681236,139.767125,station\n")
            << "station,35.681236,139.767125,東京都２３区,350,東京都,千代田区,1.29,\n"
            << 0 << 2;
        // --retries 2 gives three requests; the reason names the proxy by its URL, which replaces
        // PROXY below.
        QTest::newRow("failing on (500), asked as often as allowed")
            << "500" << QByteArray("35.681236,139.767125,station\n")
            << "station,35.681236,139.767125,東京都２３区,350,東京都,千代田区,,"
               "J-SHIS: through proxy PROXY: HTTP/1.1 500 Internal Server Error\n"
            << 1 << 3;
    }
    void pointsThroughAProxy()
    {
        QFETCH(QString, scenario);
        QFETCH(QByteArray, input);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(int, jshisRequests);
        // A new proxy for each row, so its tunnels belong to this run alone.
        TFakeProxy proxy;
        QVERIFY2(proxy.Start(), qPrintable(proxy.Error()));
        FProxyUrl = proxy.Url();
        // The guard clears the proxy when the row ends, also when a failed check returns early, so
        // later tests reach the servers directly.
        const auto noProxy = qScopeGuard([this] { FProxyUrl.clear(); });
        QVERIFY(FJshis.SetScenario(scenario));

        const TToolRun run = Lookup({QStringLiteral("points"), QStringLiteral("--retries"), QStringLiteral("2")}, input);

        QCOMPARE(run.Output,
                 QStringLiteral("ラベル,緯度,経度,エリア名,エリアコード,都道府県,市区町村,地盤増幅率,エラー\n")
                     + QString(output).replace(QStringLiteral("PROXY"), proxy.Url()));
        QCOMPARE(run.ExitCode, exitCode);
        QCOMPARE(FJshis.Requests().size(), jshisRequests);
        // The requests to J-SHIS went through the proxy (a tunnel may carry several of them).
        qsizetype jshisTunnels = 0;
        // Only tunnels to the fake J-SHIS's port are counted; the reverse geocoder's requests are
        // not part of the bound.
        for (const QJsonValue tunnel : proxy.Tunnels())
            if (tunnel[QStringLiteral("target")].toString() == QStringLiteral("127.0.0.1:%1").arg(FJshis.Port()))
                ++jshisTunnels;
        QVERIFY2(jshisTunnels >= 1 && jshisTunnels <= jshisRequests, qPrintable(QString::number(jshisTunnels)));
    }

    void jshisHostileAnswers_data()
    {
        HostileAnswerColumns();
        // The mark that ends a cut text.
        const QString cut = QString::fromUtf16(u"…[cut]");
        // The expected reason shows each control character as text, a backslash, x and two hex
        // digits, never the character itself.
        const QString hostile = QStringLiteral(
            "HTTP/1.1 500 Internal\\x1B]0;owned\\x07 Error\\x0D\\x1B[2J\\x85\\x9B31m");
        const QString refused = QStringLiteral("HTTP/1.1 403 Forbidden");
        const QString unavailable = QStringLiteral("HTTP/1.1 503 Service Unavailable");
        QTest::newRow("status line with ESC, OSC, BEL, CR and C1")
            << "hostile-status" << QStringList{"--retries", "0"} << QStringList{"J-SHIS: " + hostile}
            << QStringList{"GetMeshInfo:" + hostile} << QList<double>{};
        // The reason is cut to 1024 characters counting "J-SHIS: " and "HTTP/1.1 500 ", 8 plus 13,
        // so 1003 x's come before the cut mark; the log keeps 1024 characters after
        // "GetMeshInfo:", 1011 x's.
        QTest::newRow("status line of 95 KB")
            << "huge-status" << QStringList{"--retries", "0"}
            << QStringList{"J-SHIS: HTTP/1.1 500 " + QString(1024 - 21, u'x') + cut}
            << QStringList{"GetMeshInfo:HTTP/1.1 500 " + QString(1024 - 13, u'x') + cut} << QList<double>{};
        // Default retries; after a 403 the two later lines are answered without a request, and the
        // log has one entry.
        QTest::newRow("403: not asked again in the run")
            << "403" << QStringList{}
            << QStringList{"J-SHIS: " + refused, "J-SHIS: not asked: it refused an earlier request (" + refused + ")",
                           "J-SHIS: not asked: it refused an earlier request (" + refused + ")"}
            << QStringList{"GetMeshInfo:" + refused} << QList<double>{};
        // Both points fail with 429, and the second request comes at least 3 seconds after the
        // first.
        QTest::newRow("429 with Retry-After in seconds")
            << "429-retry-after" << QStringList{"--retries", "0"}
            << QStringList(2, QStringLiteral("J-SHIS: HTTP/1.1 429 Too Many Requests"))
            << QStringList(2, QStringLiteral("GetMeshInfo:HTTP/1.1 429 Too Many Requests")) << QList<double>{3};
        // Waited out in full: the bound of a Retry-After is ten minutes, the one minute is
        // the bound of the growing wait alone.
        QTest::newRow("429 with Retry-After over a minute")
            << "429-retry-after-over-a-minute" << QStringList{"--retries", "0"}
            << QStringList(2, QStringLiteral("J-SHIS: HTTP/1.1 429 Too Many Requests"))
            << QStringList(2, QStringLiteral("GetMeshInfo:HTTP/1.1 429 Too Many Requests")) << QList<double>{61};
        // A Retry-After given as a date leads to a gap of at least 2.5 seconds.
        QTest::newRow("503 with Retry-After as a date")
            << "503-retry-after-date" << QStringList{"--retries", "0"} << QStringList(2, "J-SHIS: " + unavailable)
            << QStringList(2, "GetMeshInfo:" + unavailable) << QList<double>{2.5};
        // Waits of 1 s and 2 s between the tries of the first point, 4 s before the next
        // point: the growing wait carries over. Logged once per point, not per try.
        QTest::newRow("down: growing waits, then given up")
            << "503" << QStringList{"--retries", "1", "--give-up-after", "2"}
            << QStringList{"J-SHIS: " + unavailable, "J-SHIS: " + unavailable,
                           "J-SHIS: not asked any more: it failed 2 times in a row"}
            << QStringList(2, "GetMeshInfo:" + unavailable) << QList<double>{1, 2, 4};
    }
    void jshisHostileAnswers()
    {
        CheckHostileAnswer(true);
    }

    void reverseGeocoderHostileAnswers_data()
    {
        // Each row uses its own point, so the fake server's misbehaviour and the latitude filter
        // in CheckHostileAnswer keep the rows apart.
        HostileAnswerColumns();
        const QString cut = QString::fromUtf16(u"…[cut]");
        const QString hostile = QStringLiteral(
            "HTTP/1.1 500 Internal\\x1B]0;owned\\x07 Error\\x0D\\x1B[2J\\x85\\x9B31m");
        const QString refused = QStringLiteral("HTTP/1.1 403 Forbidden");
        const QString unavailable = QStringLiteral("HTTP/1.1 503 Service Unavailable");
        QTest::newRow("status line with ESC, OSC, BEL, CR and C1")
            << "30.1,130.1" << QStringList{"--retries", "0"} << QStringList{"reverse geocoder: " + hostile}
            << QStringList{"ReverseGeocoder:" + hostile} << QList<double>{};
        // "reverse geocoder: " is 18 characters, so with "HTTP/1.1 500 " 1024 - 31 x's fit before
        // the cut mark; the log again keeps 1011.
        QTest::newRow("status line of 95 KB")
            << "30.2,130.2" << QStringList{"--retries", "0"}
            << QStringList{"reverse geocoder: HTTP/1.1 500 " + QString(1024 - 31, u'x') + cut}
            << QStringList{"ReverseGeocoder:HTTP/1.1 500 " + QString(1024 - 13, u'x') + cut} << QList<double>{};
        QTest::newRow("403: not asked again in the run")
            << "30.3,130.3" << QStringList{}
            << QStringList{"reverse geocoder: " + refused,
                           "reverse geocoder: not asked: it refused an earlier request (" + refused + ")",
                           "reverse geocoder: not asked: it refused an earlier request (" + refused + ")"}
            << QStringList{"ReverseGeocoder:" + refused} << QList<double>{};
        QTest::newRow("429 with Retry-After in seconds")
            << "30.4,130.4" << QStringList{"--retries", "0"}
            << QStringList(2, QStringLiteral("reverse geocoder: HTTP/1.1 429 Too Many Requests"))
            << QStringList(2, QStringLiteral("ReverseGeocoder:HTTP/1.1 429 Too Many Requests")) << QList<double>{3};
        QTest::newRow("503 with Retry-After as a date")
            << "30.5,130.5" << QStringList{"--retries", "0"} << QStringList(2, "reverse geocoder: " + unavailable)
            << QStringList(2, "ReverseGeocoder:" + unavailable) << QList<double>{2.5};
        // The same waits and giving up as the J-SHIS row, for the reverse geocoder.
        QTest::newRow("down: growing waits, then given up")
            << "30.6,130.6" << QStringList{"--retries", "1", "--give-up-after", "2"}
            << QStringList{"reverse geocoder: " + unavailable, "reverse geocoder: " + unavailable,
                           "reverse geocoder: not asked any more: it failed 2 times in a row"}
            << QStringList(2, "ReverseGeocoder:" + unavailable) << QList<double>{1, 2, 4};
    }
    void reverseGeocoderHostileAnswers()
    {
        CheckHostileAnswer(false);
    }

    void bothFailuresInAFixedOrder()
    {
        // The reverse geocoder fails half a second after J-SHIS, yet its reason comes first.
        QVERIFY(FJshis.SetScenario(QStringLiteral("500")));
        const QString reverse = QStringLiteral("reverse geocoder: HTTP/1.1 500 Internal Server Error");
        const QString jshis = QStringLiteral("J-SHIS: HTTP/1.1 500 Internal Server Error");
        // Both services fail at this point: J-SHIS by the 500 scenario, the reverse geocoder at
        // this point.
        const TToolRun single = Lookup({"point", "--retries", "0", "34.1", "134.1"});
        // Two lines on standard error, the reverse geocoder's first.
        QCOMPARE(single.Errors,
                 QStringLiteral("sondrava-lookup point: %1\nsondrava-lookup point: %2\n").arg(reverse, jshis));
        const TToolRun list = Lookup({"points", "--retries", "0"}, "34.1,134.1\n");
        // In points the two reasons share the error column, joined by "; " in the same order.
        QVERIFY2(list.Output.endsWith(QStringLiteral(",%1; %2\n").arg(reverse, jshis)), qPrintable(list.Output));
    }

    void unusableCertificateFileIsLoggedForEachService()
    {
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        QProcess process;
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("SONDRAVA_CA_FILE"), FWork.path()); // a directory
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(FWork.path());
        process.start(QStringLiteral(SONDRAVA_LOOKUP),
                      {QStringLiteral("point"), QStringLiteral("35.681236"), QStringLiteral("139.767125")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        // Each service reads the certificate file for itself, so each reports the same reason.
        const QString reason = QStringLiteral("cannot read %1: not a regular file").arg(FWork.path());
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("sondrava-lookup point: reverse geocoder: %1\nsondrava-lookup point: J-SHIS: %1\n")
                     .arg(reason));
        QStringList entries = ErrorLogEntries(FWork.path());
        entries.sort(); // the two services write side by side
        QCOMPARE(entries, QStringList({"GetMeshInfo:" + reason, "ReverseGeocoder:" + reason}));
    }

    // Lines that ask nothing pass the read-ahead as fast as it can take them, so the reader,
    // the services' workers and the writer keep waiting for each other's room and answers: a
    // wake-up that one of them misses stops the run for good. Many such lines make a missed
    // one all but certain; the bound of the wait only tells a stopped run from a slow one.
    void longRunOfLinesThatAskNothingComesThrough()
    {
        constexpr int Lines = 20000;
        const TToolRun run = Lookup({QStringLiteral("points")}, QByteArray("north,1\n").repeated(Lines));
        // One newline more than there are lines: the header.
        QCOMPARE(run.Output.count(u'\n'), Lines + 1);
        QVERIFY(run.Output.endsWith(QStringLiteral(",,,,,,,,line %1: latitude 'north' is not a number\n").arg(Lines)));
        QCOMPARE(run.ExitCode, 1);
        // No line holds a point, so J-SHIS is never asked.
        QCOMPARE(FJshis.Requests().size(), 0);
    }

    void answersWhileTheInputIsStillOpen()
    {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(FWork.path());
        process.start(QStringLiteral(SONDRAVA_LOOKUP), {QStringLiteral("points")});
        // The write channel stays open while the first answer is awaited.
        process.write("35.681236,139.767125,first\n");
        QByteArray output;
        while (output.count('\n') < 2 && process.waitForReadyRead(15000))
            output += process.readAllStandardOutput();
        QCOMPARE(output.count('\n'), 2); // the header and the first answer, the input still open
        QVERIFY2(output.split('\n')[1].startsWith("first,35.681236,139.767125,東京都２３区"), output.constData());
        // The tool is still running, waiting for more input, after writing the first answer.
        QCOMPARE(process.state(), QProcess::Running);
        process.write("33.18,129.72,second\n");
        // The second point arrives only after the first answer; closing the channel then lets the
        // run end.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(15000));
        output += process.readAllStandardOutput();
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(output.split('\n')[2].startsWith("second,33.18,129.72,長崎県北部"), output.constData());
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message"); // a part of standard error
        QTest::newRow("point without longitude") << QStringList{"point", "35"} << "Usage:";
        // A latitude that is no number or out of range is a usage error too, with exit code 2 and
        // the reason named.
        QTest::newRow("point latitude not a number")
            << QStringList{"point", "north", "135"} << "sondrava-lookup point: latitude 'north' is not a number";
        QTest::newRow("point latitude out of range")
            << QStringList{"point", "-90.5", "135"}
            << "sondrava-lookup point: latitude -90.5 is out of range (-90 to 90)";
        QTest::newRow("point unknown format") << QStringList{"point", "--format", "xml", "35", "135"} << "Usage:";
        QTest::newRow("points negative retries") << QStringList{"points", "--retries", "-1"} << "Usage:";
        QTest::newRow("points give up after no number") << QStringList{"points", "--give-up-after", "many"} << "Usage:";
        QTest::newRow("points zero timeout") << QStringList{"points", "--timeout", "0"} << "Usage:";
        QTest::newRow("points option twice") << QStringList{"points", "--format", "csv", "--format", "tsv"} << "Usage:";
        QTest::newRow("points two files") << QStringList{"points", "a.csv", "b.csv"} << "Usage:";
        QTest::newRow("points unknown encoding") << QStringList{"points", "--input-encoding", "sjis"} << "Usage:";
        QTest::newRow("points encoding without a name") << QStringList{"points", "--input-encoding"} << "Usage:";
        QTest::newRow("points byte order mark twice") << QStringList{"points", "--bom", "--bom"} << "Usage:";
        // point reads no input, so --input-encoding is refused there.
        QTest::newRow("point has no input to decode")
            << QStringList{"point", "--input-encoding", "utf-8", "35", "135"} << "Usage:";
        // A file that cannot be opened also gives exit code 2, before anything is asked.
        QTest::newRow("points missing file")
            << QStringList{"points", "no-such-file.csv"} << "sondrava-lookup points: cannot open no-such-file.csv";
    }
    void badCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Counted first, so the check below shows that the reverse geocoder was not asked either.
        const qsizetype reverseBefore = ReverseRequests();
        const TToolRun run = Lookup(arguments);
        QCOMPARE(run.ExitCode, 2);
        QCOMPARE(run.Output, QString());
        QVERIFY2(run.Errors.contains(message), qPrintable(run.Errors));
        QCOMPARE(FJshis.Requests().size(), 0);
        QCOMPARE(ReverseRequests(), reverseBefore);
    }
};

// Creates a QCoreApplication rather than a GUI one and runs every slot; the moc include supplies
// the Q_OBJECT code of this class, which is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPointCommands)
#include "tst_PointCommands.moc"
