#include "CertificateBundle.h"
#include "ErrorLogEntries.h"
#include "FakeGsi.h"
#include "FakeJshis.h"
#include "ToolRun.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// sondrava-lookup point and points with --profile, run as processes against HTTPS stand-ins
// of GSI's reverse geocoder and of J-SHIS (GML for the window's ARV, GeoJSON for the profile)
// on 127.0.0.1, with a cache directory of their own.

namespace {

// Ground and Hazard are request paths of the default models whose query stops before the mesh
// code, so one count covers that model's requests for every mesh. requestCounts relies on this:
// two meshes give a count of 2.
const QString Ground = QStringLiteral("/map/api/sstrct/V4/meshinfo.geojson?meshcode=");
const QString Hazard = QStringLiteral("/map/api/pshm/Y2024/AVR/TTL_MTTL/meshinfo.geojson?meshcode=");
// One input line for points: latitude, longitude and label, ending in a newline. Tokyo + Tokyo
// gives two sites in one run.
const QString Tokyo = QStringLiteral("35.681236,139.767125,東京駅\n");
// The mesh code the tool reports for the Tokyo coordinates; CacheFile builds file names from it.
const QString TokyoMesh = QStringLiteral("5339461132");

// Where the cache keeps the stand-in's answers of a model about the Tokyo station mesh.
QString CacheFile(const QString& cacheHome, int port, const QString& model)
{
    return cacheHome + QStringLiteral("/Sondrava/jshis/format-1/https_127.0.0.1_%1/").arg(port) + model + u'/'
        + TokyoMesh + QStringLiteral(".geojson");
}

// Every name under the folder with its kind, size and time, without following links.
QStringList Listing(const QString& directory)
{
    QStringList lines;
    // Hidden and system entries are included and "." and ".." are left out. Without
    // QDirIterator::FollowSymlinks, a link is listed but not entered.
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Each line holds the path, "link" or nothing, the size, the modification time in
        // milliseconds and the permission flags. Two listings therefore match only if nothing was
        // added, removed, resized, touched or re-permitted.
        lines.append(QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(info.filePath(), info.isSymLink() ? QStringLiteral("link") : QString())
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch())
                         .arg(info.permissions()));
    }
    // The iterator's order is not specified; sorting makes a before-and-after comparison
    // independent of it.
    lines.sort();
    return lines;
}

} // namespace

class TestProfileCommands : public QObject {
    Q_OBJECT
private:
    TToolRun Lookup(const QStringList& arguments, const QString& input = QString())
    {
        QProcessEnvironment environment =
            StandInEnvironment(FJshis.BaseUrl(), FGsi.BaseUrl(), FWork.filePath(QStringLiteral("stand-ins.pem")));
        // insert replaces any XDG_CACHE_HOME already in the environment, so the user's real cache
        // is never reached.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), FCacheHome->path());
        return RunTool(arguments, environment, FWork.path(), input.toUtf8());
    }

    // Answers the next requests of both GeoJSON APIs per the named scenarios, the window's
    // ARV as documented, and forgets the requests before.
    bool SetAnswers(const QString& ground, const QString& hazard)
    {
        // The calls are chained with &&, so a failing call stops the rest and returns false; every
        // caller wraps this in QVERIFY.
        return FJshis.SetScenario(QStringLiteral("arv")) && FJshis.SetGeoJson(QStringLiteral("sstrct"), ground)
            && FJshis.SetGeoJson(QStringLiteral("pshm"), hazard);
    }

    TFakeJshis FJshis;
    TFakeGsi FGsi;
    // Lives for the whole test case, so HelperError.log outlives each test function. Tests that
    // read the log remove it first.
    QTemporaryDir FWork;
    // Kept in an optional so that init can emplace a new QTemporaryDir. Emplacing destroys the
    // previous one and removes its contents.
    std::optional<QTemporaryDir> FCacheHome; // a fresh one for every test function

private Q_SLOTS:
    // Runs once before all test functions, so both servers keep their ports for the whole test
    // case.
    void initTestCase()
    {
        QVERIFY2(FJshis.Start(), qPrintable(FJshis.Error()));
        QVERIFY(FGsi.StartHttps());
        // One file of trusted certificates for both stand-ins.
        QVERIFY(WriteCertificateBundle({FJshis.CertificateFile(), FGsi.CertificateFile()},
                                       FWork.filePath(QStringLiteral("stand-ins.pem"))));
    }

    // Runs before every test function, so scenarios a test chose and files it cached never carry
    // over into the next one.
    void init()
    {
        FCacheHome.emplace();
        QVERIFY(FCacheHome->isValid());
        QVERIFY(SetAnswers(QStringLiteral("documented"), QStringLiteral("documented")));
    }

    // The exact header line per format: 18 columns, ending with the error column.
    void header_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("header");
        QTest::newRow("csv") << "csv"
                             << "ラベル,緯度,経度,エリア名,エリアコード,都道府県,市区町村,地盤増幅率,メッシュコード,"
                                "表層地盤増幅率,AVS30,微地形区分コード,微地形区分,30年震度5弱以上確率,"
                                "30年震度5強以上確率,30年震度6弱以上確率,30年震度6強以上確率,エラー";
        QTest::newRow("tsv")
            << "tsv"
            << "ラベル\t緯度\t経度\tエリア名\tエリアコード\t都道府県\t市区町村\t地盤増幅率\tメッシュコード\t"
               "表層地盤増幅率\tAVS30\t微地形区分コード\t微地形区分\t30年震度5弱以上確率\t"
               "30年震度5強以上確率\t30年震度6弱以上確率\t30年震度6強以上確率\tエラー";
    }

    void header()
    {
        QFETCH(QString, format);
        QFETCH(QString, header);
        // With no input, the output must be the header alone.
        const TToolRun run = Lookup({"points", "--profile", "--format", format}, QString());
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Output, header + u'\n');
        // "/" matches every request path, so this proves that printing the header asks J-SHIS
        // nothing.
        QCOMPARE(FJshis.RequestCount(QStringLiteral("/")), 0);
    }

    // One site, each API answering as a row says: the exact answer line, the exit code and
    // the requests each API saw.
    void profileRow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("ground"); // the stand-in's GeoJSON scenarios
        QTest::addColumn<QString>("hazard");
        QTest::addColumn<QString>("input"); // for points
        QTest::addColumn<QString>("line");  // the answer, after the header when there is one
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QList<int>>("requests"); // ground, hazard
        QTest::addColumn<QStringList>("log");     // the entries, without their timestamps
        // --retries 0 keeps every failing API at one request, which is what the {1, 1} counts
        // below expect.
        const QStringList points = {"points", "--profile", "--retries", "0"};
        const QString tokyoAreas = "東京駅,35.681236,139.767125,東京都２３区,350,東京都,千代田区,1.29,";
        QTest::newRow("documented, csv") << points << "documented"
                                         << "documented" << Tokyo
                                         << tokyoAreas
                + "5339461132,1.29,297.6,13,ローム台地,0.958712,0.781234,0.473500,0.150000,"
                                         << 0 << QList<int>{1, 1} << QStringList();
        QTest::newRow("documented, tsv")
            << points + QStringList{"--format", "tsv"} << "documented"
            << "documented" << Tokyo
            << "東京駅\t35.681236\t139.767125\t東京都２３区\t350\t東京都\t千代田区\t1.29\t5339461132\t1.29\t297.6\t13\t"
               "ローム台地\t0.958712\t0.781234\t0.473500\t0.150000\t"
            << 0 << QList<int>{1, 1} << QStringList();
        // Every value is a JSON string, numbers included, and an empty error is "".
        QTest::newRow("documented, json") << points + QStringList{"--format", "json"} << "documented"
                                          << "documented" << Tokyo
                                          << R"({"ラベル":"東京駅","緯度":"35.681236","経度":"139.767125",)"
                                             R"("エリア名":"東京都２３区",)"
                                             R"("エリアコード":"350","都道府県":"東京都",)"
                                             R"("市区町村":"千代田区","地盤増幅率":"1.29",)"
                                             R"("メッシュコード":"5339461132","表層地盤増幅率":"1.29",)"
                                             R"("AVS30":"297.6","微地形区分コード":"13",)"
                                             R"("微地形区分":"ローム台地",)"
                                             R"("30年震度5弱以上確率":"0.958712",)"
                                             R"("30年震度5強以上確率":"0.781234",)"
                                             R"("30年震度6弱以上確率":"0.473500",)"
                                             R"("30年震度6強以上確率":"0.150000","エラー":""})"
                                          << 0 << QList<int>{1, 1} << QStringList();
        // point has no label argument, so the label is empty, and point prints JSON when no
        // --format is given.
        QTest::newRow("point: json by default")
            << QStringList{"point", "--profile", "35.681236", "139.767125"} << "documented"
            << "documented"
            << ""
            << R"({"ラベル":"","緯度":"35.681236","経度":"139.767125",)"
               R"("エリア名":"東京都２３区",)"
               R"("エリアコード":"350","都道府県":"東京都",)"
               R"("市区町村":"千代田区","地盤増幅率":"1.29",)"
               R"("メッシュコード":"5339461132","表層地盤増幅率":"1.29",)"
               R"("AVS30":"297.6","微地形区分コード":"13",)"
               R"("微地形区分":"ローム台地",)"
               R"("30年震度5弱以上確率":"0.958712",)"
               R"("30年震度5強以上確率":"0.781234",)"
               R"("30年震度6弱以上確率":"0.473500",)"
               R"("30年震度6強以上確率":"0.150000","エラー":""})"
            << 0 << QList<int>{1, 1} << QStringList();
        // In csv the empty label shows as a leading comma.
        QTest::newRow("point: csv on request")
            << QStringList{"point", "--profile", "--format", "csv", "35.681236", "139.767125"} << "documented"
            << "documented"
            << ""
            << ",35.681236,139.767125,東京都２３区,350,東京都,千代田区,1.29,5339461132,1.29,297.6,13,ローム台地,"
               "0.958712,0.781234,0.473500,0.150000,"
            << 0 << QList<int>{1, 1} << QStringList();
        // The expected line equals the documented row's line.
        QTest::newRow("byte order mark") << points << "bom"
                                         << "bom" << Tokyo
                                         << tokyoAreas
                + "5339461132,1.29,297.6,13,ローム台地,0.958712,0.781234,0.473500,0.150000,"
                                         << 0 << QList<int>{1, 1} << QStringList();
        // With no data, the eight value columns after the mesh code and the error column are all
        // empty (nine commas), and the exit code stays 0.
        QTest::newRow("no data: 404 and an empty collection")
            << points << "404"
            << "empty-features" << Tokyo << tokyoAreas + "5339461132,,,,,,,,," << 0 << QList<int>{1, 1}
            << QStringList();
        // Values that are present but empty give the same empty row and exit code as no data.
        QTest::newRow("values without text")
            << points << "empty-values"
            << "empty-values" << Tokyo << tokyoAreas + "5339461132,,,,,,,,," << 0 << QList<int>{1, 1} << QStringList();
        // Only the fields that fail are emptied: 1.29 and the last two probabilities survive.
        // Every failure is joined into the error column with "; " and the exit code is 1, yet the
        // log stays empty.
        QTest::newRow("values that fail their checks") << points << "bad-values"
                                                       << "bad-values" << Tokyo
                                                       << tokyoAreas
                + "5339461132,1.29,,,,,,0.470000,0.150000,J-SHIS sstrct/V4: AVS is not a decimal number; "
                  "J-SHIS sstrct/V4: JCODE is not a whole number; J-SHIS sstrct/V4: JNAME holds the control character "
                  "U+001B; J-SHIS pshm/Y2024/AVR/TTL_MTTL: T30_I45_PS is not a probability (above 1); J-SHIS "
                  "pshm/Y2024/AVR/TTL_MTTL: T30_I50_PS is not a decimal number"
                                                       << 1 << QList<int>{1, 1} << QStringList();
        // An answer that cannot be parsed empties every value column of its API, and each such
        // answer adds one GetMeshInfo entry to the log.
        QTest::newRow("malformed answers")
            << points << "html"
            << "truncated" << Tokyo
            << tokyoAreas
                + "5339461132,,,,,,,,,J-SHIS sstrct/V4: unexpected answer of J-SHIS: illegal value; J-SHIS "
                  "pshm/Y2024/AVR/TTL_MTTL: unexpected answer of J-SHIS: unterminated string"
            << 1 << QList<int>{1, 1}
            << QStringList{"GetMeshInfo:unexpected answer of J-SHIS: illegal value",
                           "GetMeshInfo:unexpected answer of J-SHIS: unterminated string"};
        // An answer about another mesh, or with a status other than Success, is rejected whole and
        // logged just as a parse failure is.
        QTest::newRow("another mesh, status Error")
            << points << "other-mesh"
            << "status-error" << Tokyo
            << tokyoAreas
                + "5339461132,,,,,,,,,J-SHIS sstrct/V4: unexpected answer of J-SHIS: it is about another mesh than "
                  "5339461132; J-SHIS pshm/Y2024/AVR/TTL_MTTL: unexpected answer of J-SHIS: its status is not Success"
            << 1 << QList<int>{1, 1}
            << QStringList{"GetMeshInfo:unexpected answer of J-SHIS: it is about another mesh than 5339461132",
                           "GetMeshInfo:unexpected answer of J-SHIS: its status is not Success"};
        // The expected line is exactly the documented row's, values and all.
        QTest::newRow("numbers and exponents")
            << points << "numbers"
            << "numbers" << Tokyo
            << tokyoAreas + "5339461132,1.29,297.6,13,ローム台地,0.958712,0.781234,0.473500,0.150000," << 0
            << QList<int>{1, 1} << QStringList();
        // Only the hazard API fails here: the ground values are kept, the four probabilities are
        // empty, and the HTTP status line appears both in the error column and in the log.
        QTest::newRow("a server error") << points << "documented"
                                        << "500" << Tokyo
                                        << tokyoAreas
                + "5339461132,1.29,297.6,13,ローム台地,,,,,J-SHIS pshm/Y2024/AVR/TTL_MTTL: HTTP/1.1 500 Internal Server "
                  "Error" << 1 << QList<int>{1, 1}
                                        << QStringList{"GetMeshInfo:HTTP/1.1 500 Internal Server Error"};
        // J-SHIS is one service: its refusal of one API closes them all.
        QTest::newRow("403 from one API") << points << "403"
                                          << "documented" << Tokyo + Tokyo
                                          << tokyoAreas
                + "5339461132,,,,,,,,,J-SHIS sstrct/V4: HTTP/1.1 403 Forbidden; J-SHIS pshm/Y2024/AVR/TTL_MTTL: not "
                  "asked: it refused an earlier request (HTTP/1.1 403 Forbidden)\n東京駅,35.681236,139.767125,"
                  "東京都２３区,350,東京都,千代田区,,5339461132,,,,,,,,,J-SHIS: not asked: it refused an earlier "
                  "request (HTTP/1.1 403 Forbidden); J-SHIS sstrct/V4: not asked: it refused an earlier request (HTTP/1.1 "
                  "403 Forbidden); J-SHIS pshm/Y2024/AVR/TTL_MTTL: not asked: it refused an earlier request (HTTP/1.1 "
                  "403 Forbidden)" << 1 << QList<int>{1, 0}
                                          << QStringList{"GetMeshInfo:HTTP/1.1 403 Forbidden"};
        // Coordinates outside the area give a row with only the label and the coordinates. No API
        // is asked and the exit code stays 0.
        QTest::newRow("outside J-SHIS's area: nothing asked")
            << points << "documented"
            << "documented"
            << "10,10,far\n"
            << "far,10,10,,,,,,,,,,,,,,," << 0 << QList<int>{0, 0} << QStringList();
    }

    // Checks one row of profileRow_data against a single run of the tool.
    void profileRow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, ground);
        QFETCH(QString, hazard);
        QFETCH(QString, input);
        QFETCH(QString, line);
        QFETCH(int, exitCode);
        QFETCH(QList<int>, requests);
        QFETCH(QStringList, log);
        QVERIFY(SetAnswers(ground, hazard));
        // Removed first so that ErrorLogEntries sees only this run's entries.
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));

        const TToolRun run = Lookup(arguments, input);
        // The output ends with a newline, so the split leaves a final empty string. Checking it
        // with takeLast also drops it.
        QStringList lines = run.Output.split(u'\n');
        QCOMPARE(lines.takeLast(), QString());
        // csv and tsv start with the header, while JSON lines start with "{", so the header is
        // removed only when one is present.
        if (lines.first().startsWith(QStringLiteral("ラベル")))
            lines.removeFirst(); // the header
        // Joined with newlines so that the 403 row's two site lines compare as one string.
        QCOMPARE(lines.join(u'\n'), line);
        QCOMPARE(run.ExitCode, exitCode);
        // In the 403 row the hazard count is 0 although there are two sites: the refusal of the
        // first ground request stops every later request.
        QCOMPARE(FJshis.RequestCount(Ground), requests[0]);
        QCOMPARE(FJshis.RequestCount(Hazard), requests[1]);
        QCOMPARE(ErrorLogEntries(FWork.path()), log);
    }

    // All of J-SHIS's APIs share one budget: never two requests to it within a second.
    void oneBudgetForJshis()
    {
        // The second site lies in another mesh than the first, so the run needs fresh requests for
        // both meshes.
        const QString input = QStringLiteral("35.681236,139.767125\n35.689634,139.692101\n");
        const TToolRun run = Lookup({"points", "--profile", "--no-cache"}, input);
        QCOMPARE(run.ExitCode, 0);
        const QJsonArray seen = FJshis.Requests();
        QCOMPARE(seen.size(), 6); // the window's ARV and both APIs, for two meshes
        // Each gap is the time difference between two neighbouring entries of Requests(). For
        // example, times 0.0, 1.0 and 2.3 give gaps of 1.0 and 1.3, which pass; a gap of 0.95
        // fails and prints its value.
        for (qsizetype i = 1; i < seen.size(); ++i) {
            const double gap = seen[i].toObject()[QStringLiteral("time")].toDouble()
                - seen[i - 1].toObject()[QStringLiteral("time")].toDouble();
            QVERIFY2(gap >= 1.0, qPrintable(QString::number(gap)));
        }
    }

    // Requests for one list of sites, run after run, as the cache stands.
    void requestCounts_data()
    {
        QTest::addColumn<QString>("change"); // to the cache before the second run
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<int>>("first");  // ground and hazard requests of the first run
        QTest::addColumn<QList<int>>("second"); // of the second
        // Three sites: the first two in one 250 m mesh, the third in another.
        QTest::newRow("second run from the cache") << "" << QStringList() << QList<int>{2, 2} << QList<int>{0, 0};
        // Only the Tokyo mesh's ground file is aged, so the second run asks ground once and keeps
        // hazard cached.
        QTest::newRow("an expired entry") << "expire" << QStringList() << QList<int>{2, 2} << QList<int>{1, 0};
        // Only the hazard file is broken, so only hazard is asked again, and only for that mesh.
        QTest::newRow("a corrupt entry") << "corrupt" << QStringList() << QList<int>{2, 2} << QList<int>{0, 1};
        // With --no-cache nothing is read or written, so both runs ask for both meshes.
        QTest::newRow("--no-cache") << "" << QStringList{"--no-cache"} << QList<int>{2, 2} << QList<int>{2, 2};
    }

    void requestCounts()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, options);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        // a and b differ only in rounding and fall into the same mesh; c lies elsewhere.
        const QString input = QStringLiteral("35.681236,139.767125,a\n35.6812,139.7671,b\n35.689634,139.692101,c\n");
        const QStringList arguments = QStringList{"points", "--profile"} + options;

        const TToolRun firstRun = Lookup(arguments, input);
        QCOMPARE(firstRun.ExitCode, 0);
        QCOMPARE(FJshis.RequestCount(Ground), first[0]);
        QCOMPARE(FJshis.RequestCount(Hazard), first[1]);
        // Only the Tokyo mesh's files are checked; site c's entries are not examined.
        const QString groundFile = CacheFile(FCacheHome->path(), FJshis.Port(), "sstrct/V4");
        const QString hazardFile = CacheFile(FCacheHome->path(), FJshis.Port(), "pshm/Y2024/AVR/TTL_MTTL");
        // The file exists exactly when no option was given, so --no-cache also writes nothing.
        QCOMPARE(QFile::exists(groundFile), options.isEmpty());
        // Backdating the modification time by 31 days must put the entry past the tool's lifetime
        // for cached answers; the file is opened first because setFileTime works on an open file.
        if (change == u"expire") {
            QFile file(groundFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-31), QFileDevice::FileModificationTime));
        } else if (change == u"corrupt") {
            QFile file(hazardFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A JSON document cut off in the middle, which cannot parse.
            QVERIFY(file.write("{\"type\":\"Featu") > 0);
        }
        // Also clears the first run's request counts, so the checks that follow count only the
        // second run.
        QVERIFY(SetAnswers(QStringLiteral("documented"), QStringLiteral("documented")));

        const TToolRun secondRun = Lookup(arguments, input);
        QCOMPARE(secondRun.ExitCode, 0);
        QCOMPARE(secondRun.Output, firstRun.Output);
        QCOMPARE(FJshis.RequestCount(Ground), second[0]);
        QCOMPARE(FJshis.RequestCount(Hazard), second[1]);
        // After an expired or corrupt entry the fresh answer is written back, and both files again
        // parse as JSON objects.
        if (options.isEmpty()) {
            // Whatever the cache held, it holds the answer again.
            for (const QString& path : {groundFile, hazardFile}) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY(QJsonDocument::fromJson(file.readAll()).isObject());
            }
        }
    }

    // Options that mean nothing, or cannot be kept, are a usage error.
    void refusedOptions_data()
    {
        // Each row gives arguments the tool must refuse as a whole.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("copy line with a profile") << QStringList{"point", "--profile", "--format", "line", "35", "139"};
        QTest::newRow("points: copy line with a profile") << QStringList{"points", "--format", "line", "--profile"};
        QTest::newRow("no-cache without a profile") << QStringList{"point", "--no-cache", "35", "139"};
        QTest::newRow("a model without a profile") << QStringList{"points", "--ground-model", "V4"};
        // A model name containing ".." is refused like an unknown model.
        QTest::newRow("no such ground model") << QStringList{"points", "--profile", "--ground-model", "V4/../x"};
        QTest::newRow("no such hazard model") << QStringList{"points", "--profile", "--hazard-model", "Y2020"};
        // Repeating --profile is refused as well.
        QTest::newRow("profile twice") << QStringList{"points", "--profile", "--profile"};
    }

    void refusedOptions()
    {
        QFETCH(QStringList, arguments);
        // Input is given, yet nothing may be printed and no request may be made.
        const TToolRun run = Lookup(arguments, Tokyo);
        // Usage errors exit with 2, apart from the 1 that data errors give in profileRow.
        QCOMPARE(run.ExitCode, 2);
        QCOMPARE(run.Output, QString());
        QVERIFY(run.Errors.startsWith(QStringLiteral("Usage: ")));
        QCOMPARE(FJshis.RequestCount(QStringLiteral("/")), 0);
    }

    // Other models are asked by their own paths and kept apart in the cache.
    void otherModels()
    {
        // Both model options are given together, with csv, for the Tokyo site.
        const TToolRun run = Lookup({"point", "--profile", "--ground-model", "V3", "--hazard-model", "Y2020/MAX/TTL_MTTL",
                                 "--format", "csv", "35.681236", "139.767125"});
        QCOMPARE(run.ExitCode, 0);
        // The exact paths, mesh code included, show that each model is asked under its own path.
        QCOMPARE(FJshis.RequestCount(QStringLiteral("/map/api/sstrct/V3/meshinfo.geojson?meshcode=5339461132")), 1);
        QCOMPARE(FJshis.RequestCount(
                     QStringLiteral("/map/api/pshm/Y2020/MAX/TTL_MTTL/meshinfo.geojson?meshcode=5339461132")),
                 1);
        QVERIFY(QFile::exists(CacheFile(FCacheHome->path(), FJshis.Port(), "pshm/Y2020/MAX/TTL_MTTL")));
        QVERIFY(QFile::exists(CacheFile(FCacheHome->path(), FJshis.Port(), "sstrct/V3")));
        // The default models' files must not appear, so a cached answer of one model can never
        // serve another.
        QVERIFY(!QFile::exists(CacheFile(FCacheHome->path(), FJshis.Port(), "sstrct/V4")));
        QVERIFY(!QFile::exists(CacheFile(FCacheHome->path(), FJshis.Port(), "pshm/Y2024/AVR/TTL_MTTL")));
    }

    // An answer that is no answer counts toward giving up on J-SHIS like a failed request,
    // and is logged once: with --give-up-after 2, the first site's two questions close it.
    void unexpectedAnswersCountTowardGivingUp()
    {
        // Both APIs give answers that cannot be used, so each failure counts once toward giving
        // up.
        QVERIFY(SetAnswers(QStringLiteral("html"), QStringLiteral("point-type")));
        const QString input = QStringLiteral("35.681236,139.767125\n35.689634,139.692101\n34.69,135.50\n"
                                             "33.56,133.53\n");
        // With --give-up-after 2, the first site's two failures close J-SHIS for the three sites
        // after it.
        const TToolRun run = Lookup({"points", "--profile", "--give-up-after", "2", "--retries", "0"}, input);
        QCOMPARE(run.ExitCode, 1);
        // Five newlines: the header and one line for each of the four sites.
        QCOMPARE(run.Output.count(u'\n'), 5);
        QCOMPARE(FJshis.RequestCount(Ground), 1);
        QCOMPARE(FJshis.RequestCount(Hazard), 1);
        QCOMPARE(FJshis.RequestCount(QStringLiteral("/")), 3); // and the first site's ARV
        // Although four sites were asked for, each unusable answer is logged once, and the later
        // sites add no entries.
        QCOMPARE(ErrorLogEntries(FWork.path()),
                 QStringList({"GetMeshInfo:unexpected answer of J-SHIS: illegal value",
                              "GetMeshInfo:unexpected answer of J-SHIS: not a FeatureCollection"}));
        // The later sites' lines name the reason J-SHIS was no longer asked.
        QVERIFY(
            run.Output.contains(QStringLiteral("J-SHIS sstrct/V4: not asked any more: it failed 2 times in a row")));
    }

    // A cache folder that is not the program's own: the run goes on without it, says so once
    // on standard error and once in the log, and touches nothing there.
    void refusedCacheFolder_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("why");
        QTest::newRow("Sondrava a link to another program's folder") << "link"
                                                                     << "Sondrava is a symbolic link or not a folder";
        QTest::newRow("jshis writable by its group") << "group writable"
                                                     << "jshis is writable by others than the user";
        QTest::newRow("jshis owned by another user") << "other owner"
                                                     << "jshis is not owned by the user";
    }
    void refusedCacheFolder()
    {
        QFETCH(QString, plant);
        QFETCH(QString, why);
        // Skipped unless the test runs as root.
        if (plant == u"other owner" && geteuid() != 0)
            QSKIP("a folder of another user's needs chown, which only root may do");
        // Stands for another program's folder, which a symlinked Sondrava would point to.
        QTemporaryDir victim;
        // Builds the cache's own layout inside it, so a tool that followed the link would find a
        // model folder ready to write into.
        QVERIFY(QDir().mkpath(
            victim.filePath("jshis/format-1/https_127.0.0.1_" + QString::number(FJshis.Port()) + "/sstrct/V4")));
        // A file of the victim's own that must survive untouched.
        QFile file(victim.filePath("README-mine.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("mine\n") == 5);
        file.close();
        const QString jshis = FCacheHome->filePath("Sondrava/jshis");
        if (plant == u"link") {
            // Sondrava itself becomes a symbolic link to the victim folder.
            QVERIFY(QFile::link(victim.path(), FCacheHome->filePath("Sondrava")));
        } else {
            QVERIFY(QDir().mkpath(jshis));
            // As root, chown gives jshis to another owner and group; otherwise mode 0770 lets its
            // group write. Both calls return 0 on success.
            QCOMPARE(plant == u"other owner" ? chown(qPrintable(jshis), 4321, 4321) : chmod(qPrintable(jshis), 0770),
                     0);
        }
        // Listings taken before the runs; the end of the test compares them entry by entry.
        const QStringList victimBefore = Listing(victim.path());
        const QStringList cacheBefore = Listing(FCacheHome->path());
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));

        // Two runs show that the refusal repeats every run and that nothing was kept between them.
        for (int run = 0; run < 2; ++run) {
            QVERIFY(SetAnswers(QStringLiteral("documented"), QStringLiteral("documented")));
            const TToolRun result = Lookup({"point", "--profile", "--format", "csv", "35.681236", "139.767125"});
            QCOMPARE(result.ExitCode, 0);
            QVERIFY(
                result.Output.endsWith(",5339461132,1.29,297.6,13,ローム台地,0.958712,0.781234,0.473500,0.150000,\n"));
            // Standard error must hold exactly one line naming the reason.
            const QStringList errors = result.Errors.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].startsWith("sondrava-lookup point: the J-SHIS cache is not used for this run: ")
                         && errors[0].endsWith(why),
                     qPrintable(errors[0]));
            // Asked every run: nothing was kept.
            QCOMPARE(FJshis.RequestCount(Ground), 1);
            QCOMPARE(FJshis.RequestCount(Hazard), 1);
        }
        // Two entries, one per run, each from TJshisCache.Open.
        const QStringList log = ErrorLogEntries(FWork.path());
        QCOMPARE(log.size(), 2);
        for (const QString& entry : log)
            QVERIFY2(entry.startsWith("TJshisCache.Open:the J-SHIS cache is not used for this run: ")
                         && entry.endsWith(why),
                     qPrintable(entry));
        // Neither folder changed in any listed entry, nor in size, time or permissions.
        QCOMPARE(Listing(victim.path()), victimBefore);
        QCOMPARE(Listing(FCacheHome->path()), cacheBefore);
    }

    // A connection that drops once is tried again like a time-out: the point gets its answers.
    void droppedConnections_data()
    {
        // Each row makes one request fail once at the connection level, and the point must still
        // get its full answers.
        QTest::addColumn<QString>("scenario");    // the window's ARV (GML)
        QTest::addColumn<QString>("ground");      // the shallow-structure API (GeoJSON)
        QTest::addColumn<QList<int>>("requests"); // ARV, ground, hazard
        // A failed ARV request is asked again, giving two ARV requests and one of each GeoJSON
        // API.
        QTest::newRow("ARV: reset") << "reset-once"
                                    << "documented" << QList<int>{2, 1, 1};
        QTest::newRow("ARV: empty reply") << "empty-once"
                                          << "documented" << QList<int>{2, 1, 1};
        QTest::newRow("ARV: cut off") << "partial-once"
                                      << "documented" << QList<int>{2, 1, 1};
        // Here the ground request drops, so ground is asked twice while ARV and hazard are asked
        // once.
        QTest::newRow("profile: reset") << "arv"
                                        << "reset-once" << QList<int>{1, 2, 1};
    }
    void droppedConnections()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, ground);
        QFETCH(QList<int>, requests);
        // Set directly because SetAnswers always uses the "arv" scenario, which would hide the ARV
        // failures.
        QVERIFY(FJshis.SetScenario(scenario) && FJshis.SetGeoJson(QStringLiteral("sstrct"), ground)
                && FJshis.SetGeoJson(QStringLiteral("pshm"), QStringLiteral("documented")));
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        const TToolRun run = Lookup({"point", "--profile", "--format", "csv", "35.681236", "139.767125"});
        // section(u'\n', 1) drops the header line and keeps the trailing newline.
        QCOMPARE(run.Output.section(u'\n', 1), // after the header
                 QStringLiteral(",35.681236,139.767125,東京都２３区,350,東京都,千代田区,1.29,5339461132,1.29,297.6,13,"
                                "ローム台地,0.958712,0.781234,0.473500,0.150000,\n"));
        QCOMPARE(run.ExitCode, 0);
        // The ARV request goes to this GML path, which is counted apart from the GeoJSON paths.
        QCOMPARE(FJshis.RequestCount(QStringLiteral("/map/api/sstrct/V3/meshinfo.gml")), requests[0]);
        QCOMPARE(FJshis.RequestCount(Ground), requests[1]);
        QCOMPARE(FJshis.RequestCount(Hazard), requests[2]);
        // A drop that succeeds on retry leaves nothing in the log.
        QCOMPARE(ErrorLogEntries(FWork.path()), QStringList());
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// lives in this .cpp file.
QTEST_GUILESS_MAIN(TestProfileCommands)
#include "tst_ProfileCommands.moc"
