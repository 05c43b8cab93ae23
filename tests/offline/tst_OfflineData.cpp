/*
 * Runs the lookup tool as a child process against a fresh data folder and two fake HTTPS servers.
 * It checks that offline answers come from an imported store without a single request, and that
 * they match online answers byte for byte. It also checks that damaged, hostile or interrupted
 * inputs leave the store as it was. initTestCase starts the fake servers, writes one certificate
 * bundle for both and generates the sample files once. init gives each test an empty data folder
 * and a new request baseline. Helpers run the tool and read or edit the store through Python's
 * sqlite3, so the tool is judged by a reader other than itself.
 */
#include "CertificateBundle.h"
#include "FakeGsi.h"
#include "FakeJshis.h"
#include "ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// sondrava-lookup data and points --source, run as processes: small synthetic files in the
// published formats of J-SHIS's mesh data and MLIT's administrative areas
// (tests/fixtures/make_offline_files.py), the stand-ins of the services on 127.0.0.1 counting
// what they are asked.

namespace {

// The CSV column line every points run prints first; tests compare whole outputs against it
// followed by a newline, so any change to the tool's columns has to be made here as well.
const QString Header = QStringLiteral(
    "ラベル,緯度,経度,エリア名,エリアコード,都道府県,市区町村,地盤増幅率,メッシュコード,表層地盤増幅率,AVS30,"
    "微地形区分コード,微地形区分,30年震度5弱以上確率,30年震度5強以上確率,30年震度6弱以上確率,30年震度6強以上確率,"
    "エラー");

// The sites of the files, as make_offline_files.py places them.
struct TSite {
    // Label is the last field of an input line and comes back as the first field of the answer
    // row.
    const char* Label;
    // Point is "latitude,longitude" exactly as it is written into the input and echoed into the
    // answer.
    const char* Point;
};
// offlineRows_data and KnownSiteLines pick sites by index into this array, so reordering or
// inserting entries shifts which row each expects; SiteLines(n) takes the first n.
constexpr TSite Sites[] = {
    {"tokyo", "35.681236,139.767125"},  {"shinjuku", "35.689634,139.692101"}, {"enclave", "35.6775,139.7525"},
    {"west-of-line", "35.69,139.7399"}, {"east-of-line", "35.69,139.7401"},   {"uku", "33.26212,129.12431"},
    {"sasebo", "33.18,129.72"},         {"kamikoshiki", "31.83,129.87"},      {"shimokoshiki", "31.72,129.75"},
    {"kawauchi", "31.82,130.32"},       {"unknown-code", "35.0512,139.0533"}, {"sea", "35.5,139.85"},
    {"on-the-line", "35.69,139.74"},    {"on-a-cell-edge", "33.2,129.72"},    {"on-the-coast", "33.18,129.8"},
    {"off-the-coast", "33.18,129.800001"},
};

// Builds one "lat,lon,label" input line per site for the first count sites: SiteLines(1) is tokyo
// alone, SiteLines(2) tokyo and shinjuku.
QString SiteLines(int count = int(std::size(Sites)))
{
    QString lines;
    for (int i = 0; i < count; ++i)
        lines += QStringLiteral("%1,%2\n").arg(QLatin1String(Sites[i].Point), QLatin1String(Sites[i].Label));
    return lines;
}

// The land sites whose municipality the reverse geocoder's stand-in knows.
QString KnownSiteLines()
{
    QString lines;
    // The indices select tokyo, shinjuku, uku, sasebo, kamikoshiki, shimokoshiki and kawauchi, the
    // sites the online comparison needs the fake geocoder to answer.
    for (const int i : {0, 1, 5, 6, 7, 8, 9})
        lines += QStringLiteral("%1,%2\n").arg(QLatin1String(Sites[i].Point), QLatin1String(Sites[i].Label));
    return lines;
}

// SHA-256 of the whole file in hex, used to prove that a failed or refused command left the store
// byte for byte as it was.
QByteArray FileHash(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty hash, so two missing files compare equal;
    // callers that need a real file check for a non-empty hash first.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

// Each private slot is a test function; QtTest calls init before each one and runs each _data row
// through its test function.
class TestOfflineData : public QObject {
    Q_OBJECT
private:
    // Points the tool at both fake servers and their certificate bundle, and puts its cache and
    // its store under the current test's data folder so nothing carries over between test
    // functions.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment =
            StandInEnvironment(FJshis.BaseUrl(), FGsi.BaseUrl(), FWork.filePath(QStringLiteral("stand-ins.pem")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), FData->filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("SONDRAVA_DATA_DIR"), Store());
        return environment;
    }

    // Every run of the tool goes through here with the same environment and the work folder as its
    // current directory; input is fed as UTF-8 on standard input.
    TToolRun Lookup(const QStringList& arguments, const QString& input = QString())
    {
        return RunTool(arguments, Environment(), FWork.path(), input.toUtf8(), 120000);
    }

    // Sample files generated in initTestCase live under files/ in the work folder, which lasts for
    // the whole run.
    QString File(const QString& name) const { return FWork.filePath(QStringLiteral("files/") + name); }
    QString Store() const { return FData->filePath(QStringLiteral("store")); }
    // The store file the tool is expected to create inside the folder given as SONDRAVA_DATA_DIR.
    QString StoreFile() const { return Store() + QStringLiteral("/offline.gpkg"); }

    // Every archive directly in files/ as a full path; entryList does not descend into bad/ or
    // beside/, so the damaged and mixed archives stay out of the baseline import.
    QStringList GoodFiles() const
    {
        QStringList files;
        for (const QString& name : QDir(FWork.filePath(QStringLiteral("files")))
                                       .entryList({QStringLiteral("*.zip"), QStringLiteral("*.tar.gz")}, QDir::Files))
            files.append(File(name));
        return files;
    }

    // The baseline import most tests start from; a non-zero exit records a failure with the tool's
    // error output.
    void ImportGoodFiles()
    {
        const TToolRun run = Lookup(QStringList{QStringLiteral("data"), QStringLiteral("import")} + GoodFiles());
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Errors));
    }

    // Requests seen by the fake J-SHIS server under any path plus the geocoder's requests since
    // the last ForgetRequests; offline runs must leave this at 0.
    qsizetype Requests() { return FJshis.RequestCount(QStringLiteral("/")) + GsiRequests(); }

    // The reverse geocoder's requests since ForgetRequests.
    qsizetype GsiRequests() { return FGsi.Events(QStringLiteral("request")).size() - FGsiBefore; }

    // Sets the fake J-SHIS server to a fixed scenario and fixed GeoJSON answers, then records the
    // geocoder's request count so GsiRequests counts from here. The last term assigns the baseline
    // inside the && chain; a size is never negative, so it only ends the chain as true once the
    // three setups have succeeded.
    bool ForgetRequests()
    {
        return FJshis.SetScenario(QStringLiteral("arv"))
            && FJshis.SetGeoJson(QStringLiteral("sstrct"), QStringLiteral("landform-11"))
            && FJshis.SetGeoJson(QStringLiteral("pshm"), QStringLiteral("documented"))
            && (FGsiBefore = FGsi.Events(QStringLiteral("request")).size()) >= 0;
    }

    // The files in the store's folder besides the store: none may stay behind.
    QStringList Leftovers() const
    {
        // Any name containing ".import" counts, hidden and system files included, since the tool's
        // temporary copies are named that way; tests expect this list empty after a failed,
        // refused or interrupted change.
        return QDir(Store()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QStringLiteral(".import"));
    }

    // Runs SQL on the store file, as another program may (a GIS, an older Sondrava's store).
    bool ChangeStoreFile(const QString& sql) { return Sqlite(sql, false).has_value(); }
    // The first value the query gives, as text; empty when it fails.
    QString QueryStore(const QString& sql) { return Sqlite(sql, true).value_or(QString()); }

    // Runs Python's sqlite3 on the store file, passing the SQL and the mode as arguments rather
    // than pasting them into the script. Query mode prints the first column of the first row; a
    // query with no rows gets None from fetchone(), so the script fails. Change mode uses
    // executescript, so several statements separated by semicolons run in one call before the
    // commit.
    std::optional<QString> Sqlite(const QString& sql, bool query)
    {
        QProcess python;
        python.start(QStringLiteral(SONDRAVA_PYTHON3),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sqlite3,sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "if sys.argv[3] == 'query': print(c.execute(sys.argv[2]).fetchone()[0])\n"
                                     "else: c.executescript(sys.argv[2]); c.commit()\n"),
                      StoreFile(), sql, query ? QStringLiteral("query") : QStringLiteral("change")});
        // A timeout or a Python error logs Python's standard error and yields nullopt, which
        // QueryStore turns into an empty string and ChangeStoreFile into false.
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            qWarning().noquote() << python.readAllStandardError();
            return std::nullopt;
        }
        // trimmed drops the newline that print adds, so a count comes back as "0" rather than
        // "0\n".
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }

    // Every site many times over gets the row it gets alone, in the order of the input: the
    // long run reads whole what the short one asks row by row.
    void CompareOnceAndRepeated()
    {
        // With 16 sites, 400 copies make 6400 input lines in the long run.
        constexpr int Times = 400; // beyond what is asked one by one before it is kept, and
                                   // beyond what the threads hold between them
        QVERIFY(ForgetRequests());
        const QStringList options{QStringLiteral("points"),         QStringLiteral("--profile"),
                                  QStringLiteral("--source"),       QStringLiteral("offline"),
                                  QStringLiteral("--hazard-model"), QStringLiteral("Y2024/AVR/TTL_MTTL")};
        // The single pass gives the reference rows; the repeated pass must reproduce them copy
        // after copy.
        const TToolRun once = Lookup(options, SiteLines());
        const TToolRun repeated = Lookup(options, SiteLines().repeated(Times));
        // Both runs are offline, so neither may reach a server.
        QCOMPARE(Requests(), 0);
        QVERIFY(once.Output.startsWith(Header + u'\n'));
        // Strips the header and its newline, leaving one line per site: 16 lines for 16 sites.
        const QString rows = once.Output.sliced(Header.size() + 1);
        QCOMPARE(rows.count(u'\n'), qsizetype(std::size(Sites)));
        // Comparing the whole output checks both the values and that rows leave in input order,
        // whatever threads answered them.
        QCOMPARE(repeated.Output, Header + u'\n' + rows.repeated(Times));
        // Some sites carry text in the error field, so the expected exit code may be 1; the long
        // run must end the same way.
        QCOMPARE(repeated.ExitCode, once.ExitCode);
    }

    // A store as the version before blocks wrote it.
    const QString BeforeBlocks = QStringLiteral(
        "DROP TABLE sondrava_mesh_blocks; UPDATE sondrava_store SET format = 1");

    TFakeJshis FJshis;
    TFakeGsi FGsi;
    // The geocoder's request count at the last ForgetRequests, subtracted by GsiRequests.
    qsizetype FGsiBefore = 0;
    // Lives for the whole run: holds the generated sample files and the certificate bundle both
    // servers share.
    QTemporaryDir FWork;
    std::optional<QTemporaryDir> FData; // a fresh store folder for every test function

private Q_SLOTS:
    // Runs once before all test functions; if any check here fails, QtTest skips the test
    // functions.
    void initTestCase()
    {
        QVERIFY2(FJshis.Start(), qPrintable(FJshis.Error()));
        QVERIFY(FGsi.StartHttps());
        // One bundle holding both servers' certificates, so the tool can trust both through the
        // single path Environment passes.
        QVERIFY(WriteCertificateBundle({FJshis.CertificateFile(), FGsi.CertificateFile()},
                                       FWork.filePath(QStringLiteral("stand-ins.pem"))));
        QProcess make;
        // The sample-file script writes the good archives and the bad/ and beside/ ones into
        // files/; it gets a longer wait than the SQL helper.
        make.start(QStringLiteral(SONDRAVA_PYTHON3),
                   {QStringLiteral(SONDRAVA_MAKE_OFFLINE_FILES), FWork.filePath(QStringLiteral("files"))});
        QVERIFY(make.waitForFinished(120000));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    }

    void init()
    {
        // emplace destroys the previous folder, and with it the previous store and cache, before
        // making a new empty one.
        FData.emplace();
        QVERIFY(FData->isValid());
        // Resets the fake server's answers and the geocoder baseline so each test counts only its
        // own requests.
        QVERIFY(ForgetRequests());
    }

    // What an import tells: rows and first meshes per model, features and municipalities,
    // and what it left out and why.
    void importSummary()
    {
        // Imports every good file at once into an empty store; the summary gives one line per
        // model or dataset, then the store path.
        const TToolRun run = Lookup(QStringList{QStringLiteral("data"), QStringLiteral("import")} + GoodFiles());
        QCOMPARE(run.ExitCode, 0);
        // The sea row counts as skipped, not as an error: the import still exits 0.
        QCOMPARE(
            run.Output,
            QStringLiteral(
                "ground V3: 12 rows, 5 first meshes; skipped 1 rows of sea or no data (JCODE 0 or no value)\n"
                "ground V4: 12 rows, 5 first meshes; skipped 1 rows of sea or no data (JCODE 0 or no value)\n"
                "hazard Y2020/AVR/TTL_MTTL: 12 rows, 5 first meshes; skipped 1 rows of sea or no data (JCODE 0 or no value)\n"
                "hazard Y2024/AVR/TTL_MTTL: 12 rows, 5 first meshes; skipped 1 rows of sea or no data (JCODE 0 or no value)\n"
                "municipal N03-20250101: 52 features, 50 municipalities, 47 prefectures; skipped 1 "
                "features without a municipal code (所属未定地)\n"
                "stored in %1\n")
                .arg(StoreFile()));
        // Importing reads local files only, so no request may be made.
        QCOMPARE(Requests(), 0);
        // data check on a fresh import must find every block consistent with its rows and print
        // only "ok".
        const TToolRun check = Lookup({QStringLiteral("data"), QStringLiteral("check")});
        QCOMPARE(check.ExitCode, 0);
        QCOMPARE(check.Output, StoreFile() + QStringLiteral(": ok\n"));
    }

    // Offline, every site is answered from the store, exactly, and nothing is asked.
    void offlineRows_data()
    {
        // site indexes Sites; row is the whole expected CSV row that follows the header.
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("row");
        // The fields after the mesh code that the land sites share: ARV, AVS30, landform code and
        // name, four probabilities, then an empty error field.
        const QString land = QStringLiteral("1.29,297.6,11,扇状地,0.958712,0.781234,0.473500,0.150000,");
        QTest::newRow("in its polygon")
            << 0
            << QStringLiteral("tokyo,35.681236,139.767125,東京都２３区,350,東京都,千代田区,1.29,5339461132,") + land;
        QTest::newRow("another polygon")
            << 1
            << QStringLiteral("shinjuku,35.689634,139.692101,東京都２３区,350,東京都,新宿区,1.29,5339452534,") + land;
        QTest::newRow("in a hole: the enclave")
            << 2 << QStringLiteral("enclave,35.6775,139.7525,東京都２３区,350,東京都,中央区,1.29,5339461013,") + land;
        QTest::newRow("west of a shared boundary")
            << 3
            << QStringLiteral("west-of-line,35.69,139.7399,東京都２３区,350,東京都,新宿区,1.29,5339452933,") + land;
        QTest::newRow("east of a shared boundary")
            << 4
            << QStringLiteral("east-of-line,35.69,139.7401,東京都２３区,350,東京都,千代田区,1.29,5339452933,") + land;
        QTest::newRow("split city, island")
            << 5 << QStringLiteral("uku,33.26212,129.12431,長崎県五島,737,長崎県,佐世保市,1.29,4929701924,") + land;
        QTest::newRow("split city, mainland")
            << 6 << QStringLiteral("sasebo,33.18,129.72,長崎県北部,730,長崎県,佐世保市,1.29,4929651741,") + land;
        QTest::newRow("other split city, island")
            << 7
            << QStringLiteral("kamikoshiki,31.83,129.87,鹿児島県甑島,775,鹿児島県,薩摩川内市,1.29,4729569941,") + land;
        QTest::newRow("other split city, other island")
            << 8
            << QStringLiteral("shimokoshiki,31.72,129.75,鹿児島県甑島,775,鹿児島県,薩摩川内市,1.29,4729466013,") + land;
        QTest::newRow("other split city, mainland")
            << 9
            << QStringLiteral("kawauchi,31.82,130.32,鹿児島県薩摩,770,鹿児島県,薩摩川内市,1.29,4730528523,") + land;
        // The code passes the mesh lookup but is missing from the imported table, so the area
        // fields stay empty while the ground and hazard values still appear; the error field names
        // the code, and the run exits 1.
        QTest::newRow("code newer than the tables")
            << 10
            << QStringLiteral(
                   "unknown-code,35.0512,139.0533,,,,,1.29,5239406412,1.29,297.6,11,扇状地,0.958712,0.781234,0.473500,0.150000,N03-20250101: municipal code 13999 is not in the table");
        // Sea leaves the ground and hazard values empty, yet the row ends in a comma: no error,
        // exit 0.
        QTest::newRow("sea: JCODE 0 and -9999") << 11 << QStringLiteral("sea,35.5,139.85,,,,,,5339260811,,,,,,,,,");
        // The index's cells are 0.05 degrees; a cell no boundary passes through answers for
        // every point inside it, a point on its edge is tested on its own.
        QTest::newRow("on a shared boundary: the first imported")
            << 12
            << QStringLiteral("on-the-line,35.69,139.74,東京都２３区,350,東京都,千代田区,1.29,5339452933,") + land;
        // 33.2 is a multiple of 0.05, so this point sits on an index cell's edge and is tested
        // against the polygons on its own.
        QTest::newRow("on a cell's edge inside a municipality")
            << 13 << QStringLiteral("on-a-cell-edge,33.2,129.72,長崎県北部,730,長崎県,佐世保市,1.29,4929654721,") + land;
        QTest::newRow("on a municipality's edge along a cell's edge")
            << 14 << QStringLiteral("on-the-coast,33.18,129.8,長崎県北部,730,長崎県,佐世保市,1.29,4929661431,") + land;
        // 0.000001 degrees east of on-the-coast: the same mesh 4929661431, so the ground values
        // remain, but no municipality, so the area fields are empty while the error field is empty
        // too.
        QTest::newRow("just beyond that edge: in no municipality")
            << 15 << QStringLiteral("off-the-coast,33.18,129.800001,,,,,1.29,4929661431,") + land;
    }

    void offlineRows()
    {
        QFETCH(int, site);
        QFETCH(QString, row);
        // init runs before each data row, so each row imports into an empty store.
        ImportGoodFiles();
        // Any traffic during the import is not counted against the lookup.
        QVERIFY(ForgetRequests());
        const QString input = QStringLiteral("%1,%2\n").arg(QLatin1String(Sites[site].Point),
                                                            QLatin1String(Sites[site].Label));
        const TToolRun run = Lookup({QStringLiteral("points"), QStringLiteral("--profile"), QStringLiteral("--source"),
                                 QStringLiteral("offline"), QStringLiteral("--hazard-model"),
                                 QStringLiteral("Y2024/AVR/TTL_MTTL")},
                                input);
        QCOMPARE(run.Output, Header + u'\n' + row + u'\n');
        // A row ending in a comma has an empty error field and the tool exits 0; any text in the
        // error field makes it exit 1.
        QCOMPARE(run.ExitCode, row.endsWith(u',') ? 0 : 1);
        QCOMPARE(Requests(), 0);
    }

    // A long run keeps what it reads often in memory (a first mesh's block, a cell of the
    // municipal areas seen whole) and looks up on threads side by side: every site many times
    // over gets the row it gets alone, in the order of the input. A block that is not whole,
    // and a store from before blocks, are read from their rows.
    void repeatedSitesAnswerAlike_data()
    {
        QTest::addColumn<QString>("change"); // SQL run on the store after the import
        QTest::newRow("blocks as imported") << QString();
        // The earlier layout: no blocks table at all, so every value is read from the rows.
        QTest::newRow("a store from before blocks") << BeforeBlocks;
        // Cuts the last 12 bytes from each ground block and 16 from each other block, the amounts
        // this row's name takes for one row.
        QTest::newRow("blocks a row short") << QStringLiteral(
            "UPDATE sondrava_mesh_blocks SET rows = substr(rows, 1, length(rows) - CASE kind WHEN 'ground' THEN 12 "
            "ELSE 16 END) WHERE length(rows) > 0");
        // 5 is a multiple of neither 12 nor 16, so each block now ends part way into a row.
        QTest::newRow("blocks cut within a row") << QStringLiteral(
            "UPDATE sondrava_mesh_blocks SET rows = substr(rows, 1, length(rows) - 5) WHERE length(rows) > 0");
        // Keeps the length of the sets field but zeroes every byte of it, so the counts it holds
        // no longer match the rows.
        QTest::newRow("counts that do not add up")
            << QStringLiteral("UPDATE sondrava_mesh_blocks SET sets = zeroblob(length(sets)) WHERE length(rows) > 0");
        // Replaces bytes 5 to 8 of each non-empty block with a fixed four-byte pattern, leaving
        // the bytes before and after in place.
        QTest::newRow("a text of another run's pool") << QStringLiteral(
            "UPDATE sondrava_mesh_blocks SET rows = substr(rows, 1, 4) || X'000000FF' || substr(rows, 9) "
            "WHERE length(rows) > 0");
        // The same four-byte splice as the row above, with a different pattern.
        QTest::newRow("a code no text has") << QStringLiteral(
            "UPDATE sondrava_mesh_blocks SET rows = substr(rows, 1, 4) || X'05000000' || substr(rows, 9) "
            "WHERE length(rows) > 0");
    }

    void repeatedSitesAnswerAlike()
    {
        QFETCH(QString, change);
        ImportGoodFiles();
        // At least three non-empty blocks must exist after the import, so each change has
        // something to damage.
        QVERIFY(QueryStore(QStringLiteral("SELECT count(*) FROM sondrava_mesh_blocks WHERE length(rows) > 0")).toInt()
                >= 3);
        // The first row leaves the store as imported and gives the baseline.
        if (!change.isEmpty())
            QVERIFY(ChangeStoreFile(change));
        // Each damaged form must still give the rows an untouched store gives.
        CompareOnceAndRepeated();
    }

    // A value that a block cannot hold as a decimal (more digits than it keeps) leaves its
    // first mesh without a block: its rows are read, with the text as the file has it.
    void valueNoBlockHolds()
    {
        ImportGoodFiles();
        // The smallest V3 mesh code; its first four digits name its first mesh.
        const QString code = QueryStore(QStringLiteral("SELECT min(code) FROM jshis_sstrct_V3"));
        QVERIFY(!code.isEmpty());
        // For example 5339461132 gives 5339.
        const QString part = code.first(4);
        const QString file = FData->filePath(QStringLiteral("Z-V3-JAPAN-AMP-VS400_M250-%1.csv").arg(part));
        {
            QFile csv(file);
            QVERIFY(csv.open(QIODevice::WriteOnly));
            QString rows = QStringLiteral("# CODE, JCODE, AVS, ARV\r\n");
            // code / 1000000 is integer division on the 10-digit codes, so 5339461132 / 1000000 =
            // 5339 selects every V3 row of that first mesh; the new file repeats each with ARV
            // written to nine decimals.
            for (const QString& each : QueryStore(QStringLiteral("SELECT group_concat(code) FROM jshis_sstrct_V3 "
                                                                 "WHERE code / 1000000 = %1")
                                                      .arg(part))
                                           .split(u','))
                rows += QStringLiteral("%1, 11, 297.6, 1.290000000\r\n").arg(each);
            // CRLF line ends and a '#' column line, like the sample files.
            csv.write(rows.toLatin1());
        }
        // Importing this single first mesh replaces its V3 rows.
        const TToolRun import = Lookup({QStringLiteral("data"), QStringLiteral("import"), file});
        QVERIFY2(import.ExitCode == 0, qPrintable(import.Errors));
        // No block is stored for that first mesh of V3.
        QCOMPARE(
            QueryStore(
                QStringLiteral("SELECT count(*) FROM sondrava_mesh_blocks WHERE model = 'V3' AND part = %1").arg(part)),
            QStringLiteral("0"));
        const TToolRun point = Lookup({QStringLiteral("points"), QStringLiteral("--source"), QStringLiteral("offline")},
                                      SiteLines());
        // The value 1.290000000 comes back as written, not shortened to 1.29.
        QVERIFY2(point.Output.contains(QStringLiteral(",1.290000000,")), qPrintable(point.Output));
        // The first mesh read from rows still agrees with the long run, and data check accepts a
        // first mesh that has no block.
        CompareOnceAndRepeated();
        QCOMPARE(Lookup({QStringLiteral("data"), QStringLiteral("check")}).ExitCode, 0);
    }

    // data check finds a block that no longer says what its rows say, whichever program
    // changed them.
    void checkComparesBlocksWithRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("problem"); // empty: none
        // Empty problem: data check must pass and report nothing.
        QTest::newRow("as imported") << QString() << QString();
        QTest::newRow("a store from before blocks") << BeforeBlocks << QString();
        // Every V3 row gets a new ARV, so the blocks no longer say what the rows say.
        QTest::newRow("rows edited by another program")
            << QStringLiteral("UPDATE jshis_sstrct_V3 SET arv = '9.99'")
            << QStringLiteral("ground V3: first mesh 5339: its block differs from its rows; import the model again");
        QTest::newRow("a row removed by another program")
            << QStringLiteral("DELETE FROM jshis_pshm_Y2024_AVR_TTL_MTTL WHERE code IN "
                              "(SELECT max(code) FROM jshis_pshm_Y2024_AVR_TTL_MTTL)")
            << QStringLiteral("hazard Y2024/AVR/TTL_MTTL: first mesh");
        QTest::newRow("a block cut short")
            << QStringLiteral("UPDATE sondrava_mesh_blocks SET rows = substr(rows, 1, length(rows) - 12) "
                              "WHERE kind = 'ground' AND model = 'V4' AND length(rows) > 0")
            << QStringLiteral("ground V4: first mesh");
    }

    void checkComparesBlocksWithRows()
    {
        QFETCH(QString, change);
        QFETCH(QString, problem);
        ImportGoodFiles();
        if (!change.isEmpty())
            QVERIFY(ChangeStoreFile(change));
        const TToolRun check = Lookup({QStringLiteral("data"), QStringLiteral("check")});
        // Any reported problem gives exit 1.
        QCOMPARE(check.ExitCode, problem.isEmpty() ? 0 : 1);
        // An empty problem is contained in any text, so for the clean rows this check always
        // passes and the next check does the work.
        QVERIFY2(check.Output.contains(problem) || check.Errors.contains(problem),
                 qPrintable(check.Output + check.Errors));
        // "differs from its rows" appears exactly when a problem is expected, so a store with no
        // blocks at all must not be reported.
        QCOMPARE(check.Output.contains(QStringLiteral("differs from its rows"))
                     || check.Errors.contains(QStringLiteral("differs from its rows")),
                 !problem.isEmpty());
    }

    // An import into a store from before blocks makes it one of this version's, with the
    // blocks of what it imported; the models it did not import are read from their rows.
    void storeFromBeforeBlocksGainsThem()
    {
        ImportGoodFiles();
        // Downgraded after a full import, so every model has rows but none has blocks.
        QVERIFY(ChangeStoreFile(BeforeBlocks));
        // Only V3 is imported again.
        const TToolRun import = Lookup(
            {QStringLiteral("data"), QStringLiteral("import"), File(QStringLiteral("Z-V3-JAPAN-AMP-VS400_M250.zip"))});
        QCOMPARE(import.ExitCode, 0);
        // The import raises the store's format from 1 to 2.
        QCOMPARE(QueryStore(QStringLiteral("SELECT format FROM sondrava_store")), QStringLiteral("2"));
        // Only ground V3 has non-empty blocks: the import builds blocks for what it imported, not
        // for models already stored.
        QCOMPARE(QueryStore(QStringLiteral("SELECT group_concat(DISTINCT kind || ' ' || model) FROM "
                                           "sondrava_mesh_blocks WHERE length(rows) > 0")),
                 QStringLiteral("ground V3"));
        // Models left without blocks still pass data check.
        QCOMPARE(Lookup({QStringLiteral("data"), QStringLiteral("check")}).ExitCode, 0);
    }

    // Offline answers go out as their lines come, and a signal while the tool waits for the
    // next line ends it at once, with whole lines.
    void offlineAnswersWhileTheInputIsOpen()
    {
        ImportGoodFiles();
        QVERIFY(ForgetRequests());
        // Started directly, not through Lookup, because standard input must stay open while the
        // output is read.
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(FWork.path());
        process.start(QStringLiteral(SONDRAVA_LOOKUP),
                      {QStringLiteral("points"), QStringLiteral("--source"), QStringLiteral("offline")});
        // One good site and one whose latitude is not a number; standard input is never closed.
        process.write("35.681236,139.767125,first\nnorth,139,bad\n");
        QByteArray output;
        // Reads until three newlines have arrived, or until 15 seconds pass without new data.
        while (output.count('\n') < 3 && process.waitForReadyRead(15000))
            output += process.readAllStandardOutput();
        QCOMPARE(output.count('\n'), 3); // the header and two answers, the input still open
        const QList<QByteArray> lines = output.split('\n');
        // The first answer already carries the area fields, so the row is complete before input
        // ends.
        QVERIFY2(lines[1].startsWith("first,35.681236,139.767125,東京都２３区,350,"), output.constData());
        // The bad line still gets a row, starting with its label and empty values.
        QVERIFY2(lines[2].startsWith("bad,,,"), output.constData());
        // The tool is still waiting for more input.
        QCOMPARE(process.state(), QProcess::Running);
        // QProcess::terminate sends SIGTERM on Unix.
        process.terminate();
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // A normal exit with 128 + 15 = 143, 15 being SIGTERM's number: the tool handles the
        // signal and exits by itself instead of being killed by it.
        QCOMPARE(process.exitCode(), 128 + 15);
        output += process.readAllStandardOutput();
        // No partial line was written after the signal.
        QCOMPARE(output.count('\n'), 3);
        QVERIFY(output.endsWith('\n'));
        QCOMPARE(Requests(), 0);
    }

    // The same sites online and offline: the same rows, byte for byte.
    void onlineAndOfflineAgree_data()
    {
        QTest::addColumn<QStringList>("options");
        // Each row adds its options to both the offline and the online run.
        QTest::newRow("csv") << QStringList{QStringLiteral("--format"), QStringLiteral("csv")};
        QTest::newRow("json with profile")
            << QStringList{QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--profile"),
                           QStringLiteral("--hazard-model"), QStringLiteral("Y2024/AVR/TTL_MTTL")};
        QTest::newRow("copy line") << QStringList{QStringLiteral("--format"), QStringLiteral("line")};
    }

    void onlineAndOfflineAgree()
    {
        QFETCH(QStringList, options);
        ImportGoodFiles();
        // Only sites the fake geocoder knows, so the online run can fill the area fields.
        const QString input = KnownSiteLines();
        // The baseline is taken after the import, just before the offline run.
        QVERIFY(ForgetRequests());
        const TToolRun offline = Lookup(
            QStringList{QStringLiteral("points"), QStringLiteral("--source"), QStringLiteral("offline")} + options,
            input);
        QCOMPARE(Requests(), 0);
        QStringList onlineOptions{QStringLiteral("points"), QStringLiteral("--source"), QStringLiteral("online")};
        // --no-cache is added to the online run only when the options ask for the profile.
        if (options.contains(QStringLiteral("--profile")))
            onlineOptions.append(QStringLiteral("--no-cache"));
        const TToolRun online = Lookup(onlineOptions + options, input);
        // The online run must reach the fake servers, or the comparison would not exercise the
        // online path at all.
        QVERIFY(Requests() > 0);
        QCOMPARE(online.ExitCode, 0);
        QCOMPARE(offline.ExitCode, 0);
        // The outputs must be equal byte for byte, whatever the format.
        QCOMPARE(offline.Output, online.Output);
    }

    // auto: the store answers what it holds, the services the rest, and only the rest.
    void autoAsksOnlyWhatTheStoreLacks()
    {
        // Only V4 for first mesh 5339 and the Y2024 hazard are imported: no municipal areas and no
        // V3.
        const TToolRun import = Lookup({QStringLiteral("data"), QStringLiteral("import"),
                                    File(QStringLiteral("Z-V4-JAPAN-AMP-VS400_M250-5339.zip")),
                                    File(QStringLiteral("P-Y2024-MAP-AVR-TTL_MTTL.zip"))});
        QCOMPARE(import.ExitCode, 0);
        QVERIFY(ForgetRequests());
        // No --source option is given; --no-cache keeps earlier answers out of the counts.
        const TToolRun run = Lookup({QStringLiteral("points"), QStringLiteral("--profile"), QStringLiteral("--no-cache"),
                                 QStringLiteral("--hazard-model"), QStringLiteral("Y2024/AVR/TTL_MTTL")},
                                SiteLines(2) + QStringLiteral("33.18,129.72,sasebo\n"));
        QCOMPARE(run.ExitCode, 0);
        // No municipal areas and no V3: the reverse geocoder and the window's ARV for every site;
        // V4 only for the site outside first mesh 5339; the hazard never.
        QCOMPARE(GsiRequests(), 3);
        QCOMPARE(FJshis.RequestCount(QStringLiteral("/map/api/sstrct/V3/")), 3);
        QCOMPARE(FJshis.RequestCount(QStringLiteral("/map/api/sstrct/V4/")), 1);
        QCOMPARE(FJshis.RequestCount(QStringLiteral("/map/api/pshm/")), 0);
        // All three sites get the landform name, whether it came from the store or from the
        // server.
        QCOMPARE(run.Output.count(QStringLiteral(",扇状地,")), 3);
    }

    // Offline without the data: empty values, the reason names the file to import, no request.
    void offlineWithoutData()
    {
        // Nothing has been imported in this test function, so the store is empty.
        const TToolRun run = Lookup({QStringLiteral("points"), QStringLiteral("--profile"), QStringLiteral("--source"),
                                 QStringLiteral("offline")},
                                SiteLines(1));
        QCOMPARE(run.ExitCode, 1);
        // The mesh code is still computed from the coordinates; the error field, quoted because it
        // holds commas, names each missing dataset and the file to import.
        QCOMPARE(
            run.Output,
            Header
                + QStringLiteral(
                    "\ntokyo,35.681236,139.767125,,,,,,5339461132,,,,,,,,,"
                    "\"no offline data for municipal areas at 35.6812,139.767; import N03 (国土数値情報 行政区域) of the whole country; "
                    "J-SHIS: no offline data for J-SHIS sstrct/V3 at mesh 5339461132; import Z-V3-JAPAN-AMP-VS400_M250; "
                    "J-SHIS sstrct/V4: no offline data at mesh 5339461132; import Z-V4-JAPAN-AMP-VS400_M250; "
                    "J-SHIS pshm/Y2024/AVR/TTL_MTTL: no offline data at mesh 5339461132; import P-Y2024-MAP-AVR-TTL_MTTL\"\n"));
        QCOMPARE(Requests(), 0);
    }

    // Files imported again replace their first meshes; files of other first meshes stay.
    void importAgainReplaces()
    {
        ImportGoodFiles();
        QTemporaryDir other;
        // The name ends in -5339 and the file holds one row; it lies outside files/, so GoodFiles
        // does not pick it up.
        const QString name = other.filePath(QStringLiteral("Z-V4-JAPAN-AMP-VS400_M250-5339.csv"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A single row for tokyo's mesh: JCODE 10, AVS 180.5, ARV 2.05.
        file.write("# CODE, JCODE, AVS, ARV, AVS_EB, AVS_REF\r\n5339461132, 10, 180.5, 2.05, -, 0\r\n");
        file.close();
        QCOMPARE(Lookup({QStringLiteral("data"), QStringLiteral("import"), name}).ExitCode, 0);
        const TToolRun run = Lookup({QStringLiteral("points"), QStringLiteral("--profile"), QStringLiteral("--source"),
                                 QStringLiteral("offline"), QStringLiteral("--format"), QStringLiteral("tsv")},
                                SiteLines(2) + QStringLiteral("33.18,129.72,sasebo\n"));
        const QStringList lines = run.Output.split(u'\n');
        // Tokyo gets the new row: ARV 2.05, AVS 180.5, landform 10 shown as 谷底低地.
        QVERIFY(lines[1].contains(QStringLiteral("\t5339461132\t2.05\t180.5\t10\t谷底低地\t")));
        QVERIFY(lines[2].contains(QStringLiteral("\t5339452534\t\t\t\t\t"))); // first mesh 5339 replaced whole
        // Sasebo, in first mesh 4929, keeps the values of the first import.
        QVERIFY(lines[3].contains(QStringLiteral("\t4929651741\t1.29\t297.6\t11\t扇状地\t")));
        const TToolRun list = Lookup({QStringLiteral("data"), QStringLiteral("list")});
        // 12 rows before and 9 after, with one row added, means the replaced first mesh 5339 held
        // 4 rows; five first meshes remain.
        QVERIFY(list.Output.contains(QStringLiteral("ground V4: 9 rows, 5 first meshes (4729 4730 4929 5239 5339)\n")));
        // The listing no longer names the archive that supplied 5339, only the CSV that replaced
        // it.
        QVERIFY(!list.Output.contains(QStringLiteral("  Z-V4-JAPAN-AMP-VS400_M250-5339.zip:")));
        QVERIFY(list.Output.contains(QStringLiteral("  Z-V4-JAPAN-AMP-VS400_M250-5339.csv: ")));
    }

    void removeModel()
    {
        ImportGoodFiles();
        const QByteArray before = FileHash(StoreFile());
        // Removing a model that was never imported fails and leaves the file untouched.
        const TToolRun unknown = Lookup(
            {QStringLiteral("data"), QStringLiteral("remove"), QStringLiteral("ground"), QStringLiteral("V2")});
        QCOMPARE(unknown.ExitCode, 1);
        QCOMPARE(FileHash(StoreFile()), before);
        const TToolRun run = Lookup(
            {QStringLiteral("data"), QStringLiteral("remove"), QStringLiteral("ground"), QStringLiteral("V4")});
        QCOMPARE(run.ExitCode, 0);
        const TToolRun list = Lookup({QStringLiteral("data"), QStringLiteral("list")});
        QVERIFY(!list.Output.contains(QStringLiteral("ground V4")));
        // Removing V4 leaves the other ground model as it was.
        QVERIFY(list.Output.contains(QStringLiteral("ground V3: 12 rows")));
        // The municipal areas go too, leaving only V3 and the hazard models.
        const TToolRun removeAreas = Lookup({QStringLiteral("data"), QStringLiteral("remove"), QStringLiteral("municipal"),
                                         QStringLiteral("N03-20250101")});
        QCOMPARE(removeAreas.ExitCode, 0);
        // data check still passes after both removals.
        QCOMPARE(Lookup({QStringLiteral("data"), QStringLiteral("check")}).ExitCode, 0);
        // The single-point command, with latitude and longitude as separate arguments.
        const TToolRun point = Lookup({QStringLiteral("point"), QStringLiteral("--source"), QStringLiteral("offline"),
                                   QStringLiteral("35.681236"), QStringLiteral("139.767125")});
        // The missing municipal data makes the run exit 1, and its error names the file to import.
        QCOMPARE(point.ExitCode, 1);
        QVERIFY(point.Errors.contains(QStringLiteral("import N03")));
        // V3 is still there: only the area is missing.
        QCOMPARE(point.Output,
                 QStringLiteral(
                     "緯度=35.681236,経度= 139.767125,エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=1.29\n"));
    }

    // Bad files: a clear error naming the file (and the line or feature), exit 1, the store
    // as it was, nothing left behind.
    void badFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        // Each file path is under files/; error is a piece of text the tool's standard error must
        // contain.
        QTest::newRow("truncated zip") << "bad/Z-V3-truncated.zip"
                                       << "Z-V3-truncated.zip: ";
        QTest::newRow("CRC error") << "bad/Z-V3-crc.zip"
                                   << "Z-V3-crc.zip: damaged archive: ";
        QTest::newRow("another kind")
            << "bad/another-kind.zip"
            << "another-kind.zip: no J-SHIS mesh file in it: another-kind.zip line 1: not a J-SHIS mesh file";
        QTest::newRow("empty file") << "bad/empty.zip"
                                    << "empty.zip: empty file";
        QTest::newRow("foreign column line")
            << "bad/Z-V4-foreign-columns.zip"
            << "Z-V4-foreign-columns.zip: Z-V4-foreign-columns.csv line 1: the column line is not one of J-SHIS's";
        QTest::newRow("no column line") << "bad/Z-V4-no-column-line.zip"
                                        << "Z-V4-no-column-line.csv line 2: not a J-SHIS mesh file: no column line";
        QTest::newRow("short mesh code") << "bad/Z-V4-short-code.zip"
                                         << "Z-V4-short-code.csv line 2: CODE is not a 10-digit 250 m mesh code";
        QTest::newRow("quarter digit 9") << "bad/Z-V4-quarter-9.zip"
                                         << "Z-V4-quarter-9.csv line 2: CODE is not a 10-digit 250 m mesh code";
        // The duplicate's message is checked only up to "mesh ".
        QTest::newRow("duplicate code") << "bad/Z-V4-duplicate.zip"
                                        << "Z-V4-duplicate.csv line 3: mesh ";
        QTest::newRow("ARV 0") << "bad/Z-V4-arv-zero.zip"
                               << "Z-V4-arv-zero.csv line 2: ARV is not above 0";
        QTest::newRow("ARV negative") << "bad/Z-V4-arv-negative.zip"
                                      << "Z-V4-arv-negative.csv line 2: ARV is not a decimal number";
        QTest::newRow("too few fields") << "bad/Z-V4-fields.zip"
                                        << "Z-V4-fields.csv line 2: 4 fields where the column line names 6";
        QTest::newRow("probability 1.5") << "bad/P-Y2024-MAP-AVR-TTL_MTTL-probability.zip"
                                         << "line 2: T30_I45_PS is not a probability (0 to 1)";
        QTest::newRow("hazard without its model")
            << "bad/hazard-unnamed.zip"
            << "hazard.csv line 1: a hazard file whose name does not tell its model";
        QTest::newRow("entry ../x") << "bad/Z-V4-climbing.zip"
                                    << "the archive holds an entry named \"../x.csv\" outside its own folder";
        QTest::newRow("absolute entry") << "bad/Z-V4-absolute.zip"
                                        << "the archive holds an entry named \"/tmp/x.csv\" outside its own folder";
        QTest::newRow("zip bomb") << "bad/Z-V4-bomb.zip"
                                  << "refused as a zip bomb";
        QTest::newRow("N03 without N03_007")
            << "bad/N03-no-code.zip"
            << "N03-no-code.zip: not an N03 layer of administrative areas: it has no attribute N03_007";
        QTest::newRow("N03 in another CRS") << "bad/N03-projected.zip"
                                            << "N03-projected.zip: unknown CRS";
        QTest::newRow("N03 code of 4 digits")
            << "bad/N03-short-code.geojson"
            << "N03-short-code.geojson: feature 3: N03_007 is not a 5-digit municipal code";
        QTest::newRow("missing file") << "bad/nothing.zip"
                                      << "nothing.zip: no such file";
    }

    void badFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        ImportGoodFiles();
        // The hash after a good import is what every bad import must leave behind.
        const QByteArray before = FileHash(StoreFile());
        // A real hash, so the later comparison cannot pass because both files are missing.
        QVERIFY(!before.isEmpty());
        // A good file beside the bad one: all or nothing.
        const TToolRun run = Lookup({QStringLiteral("data"), QStringLiteral("import"),
                                 File(QStringLiteral("Z-V3-JAPAN-AMP-VS400_M250.zip")), File(file)});
        // One bad file fails the whole command, even though the good V3 archive comes first.
        QCOMPARE(run.ExitCode, 1);
        // Errors begin with the command's prefix and contain the expected text.
        QVERIFY2(run.Errors.startsWith(QStringLiteral("sondrava-lookup data import: ")) && run.Errors.contains(error),
                 qPrintable(run.Errors));
        // Nothing on standard output, not even part of a summary.
        QCOMPARE(run.Output, QString());
        QCOMPARE(FileHash(StoreFile()), before);
        // The tool's temporary copies are gone.
        QCOMPARE(Leftovers(), QStringList());
    }

    // The store's folder is written by the program: what another user or a planted file put
    // there is refused, never followed, never replaced.
    void hostileStoreFolder_data()
    {
        // plant selects one setup branch; error is text both the import and the offline lookup
        // must print.
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("error");
        QTest::newRow("folder is a link") << "folder-link"
                                          << "is a symbolic link";
        QTest::newRow("store is a link to a file") << "file-link"
                                                   << "not a regular file";
        QTest::newRow("store is a dangling link") << "dangling-link"
                                                  << "not a regular file";
        QTest::newRow("store is a link to a device") << "device-link"
                                                     << "not a regular file";
        QTest::newRow("store is a FIFO") << "fifo"
                                         << "not a regular file";
        QTest::newRow("store has a second name") << "hard-link"
                                                 << "has other names";
        QTest::newRow("store is a foreign file") << "foreign"
                                                 << "not a GeoPackage of Sondrava's";
        QTest::newRow("store is another GeoPackage") << "other-geopackage"
                                                     << "a GeoPackage, but not Sondrava's store";
        QTest::newRow("store of a newer version") << "newer"
                                                  << "written by a newer Sondrava";
        QTest::newRow("folder writable by others") << "open-folder"
                                                   << "may be written by other users";
        QTest::newRow("folder of another user") << "other-owner"
                                                << "belongs to another user";
    }

    void hostileStoreFolder()
    {
        QFETCH(QString, plant);
        QFETCH(QString, error);
        // A folder beside the store holding a file the tool must never touch or replace.
        const QString outside = FData->filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        const QString target = outside + QStringLiteral("/target");
        QFile targetFile(target);
        QVERIFY(targetFile.open(QIODevice::WriteOnly));
        targetFile.write("someone else's file\n");
        targetFile.close();
        // The store folder starts as 0700 and owned by the test user, so each row differs from an
        // acceptable folder in one way only.
        QVERIFY(QDir().mkdir(Store()));
        QVERIFY(::chmod(QFile::encodeName(Store()).constData(), 0700) == 0);
        const QByteArray store = QFile::encodeName(StoreFile());
        // The store folder itself becomes a symbolic link to the outside folder.
        if (plant == u"folder-link") {
            QVERIFY(QDir(Store()).removeRecursively());
            QVERIFY(QFile::link(outside, Store()));
        } else if (plant == u"file-link") {
            QVERIFY(QFile::link(target, StoreFile()));
        } else if (plant == u"dangling-link") {
            QVERIFY(QFile::link(outside + QStringLiteral("/nothing"), StoreFile()));
        } else if (plant == u"device-link") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), StoreFile()));
        } else if (plant == u"fifo") {
            QVERIFY(::mkfifo(store.constData(), 0600) == 0);
        } else if (plant == u"hard-link") {
            // A real store first, then a second name for it in the outside folder.
            ImportGoodFiles();
            QVERIFY(::link(store.constData(), QFile::encodeName(outside + QStringLiteral("/second")).constData()) == 0);
        } else if (plant == u"foreign") {
            QVERIFY(QFile::copy(target, StoreFile()));
        } else if (plant == u"other-geopackage") {
            // ogr2ogr turns the n03.geojson sample into a valid GeoPackage that lacks the tool's
            // tables.
            QProcess ogr;
            ogr.start(QStringLiteral("ogr2ogr"),
                      {QStringLiteral("-f"), QStringLiteral("GPKG"), StoreFile(), File(QStringLiteral("n03.geojson"))});
            QVERIFY(ogr.waitForFinished(60000) && ogr.exitCode() == 0);
        } else if (plant == u"newer") {
            ImportGoodFiles();
            // A format number above the one the tool writes.
            QVERIFY(ChangeStoreFile(QStringLiteral("UPDATE sondrava_store SET format = 99")));
        } else if (plant == u"open-folder") {
            // A store folder anyone may write.
            QVERIFY(::chmod(QFile::encodeName(Store()).constData(), 0777) == 0);
        } else if (plant == u"other-owner") {
            // Changing a folder's owner needs root, so the row is skipped otherwise.
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(::chown(QFile::encodeName(Store()).constData(), 65534, 65534) == 0);
        }
        const QByteArray targetBefore = FileHash(target);
        // Hashes only a regular file reached without a link: opening a FIFO for reading would wait
        // for a writer, and a link's hash would be its target's.
        const QByteArray storeBefore = QFileInfo(StoreFile()).isFile() && !QFileInfo(StoreFile()).isSymLink()
            ? FileHash(StoreFile())
            : QByteArray();
        // The listing is taken after planting, so the second name made for the hard-link row is
        // part of what must stay.
        const QStringList listingBefore = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                                  | QDir::System);
        // The import must refuse before writing anything.
        const TToolRun import = Lookup(
            {QStringLiteral("data"), QStringLiteral("import"), File(QStringLiteral("Z-V3-JAPAN-AMP-VS400_M250.zip"))});
        QCOMPARE(import.ExitCode, 1);
        QVERIFY2(import.Errors.contains(error), qPrintable(import.Errors));
        // An offline lookup must refuse the same store with the same reason.
        const TToolRun points = Lookup({QStringLiteral("points"), QStringLiteral("--source"), QStringLiteral("offline")},
                                   SiteLines(1));
        QCOMPARE(points.ExitCode, 1);
        QVERIFY2(points.Errors.contains(error), qPrintable(points.Errors));
        // The outside file, its folder's listing and any real store file stay as they were, and no
        // request was made.
        QCOMPARE(FileHash(target), targetBefore);
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), listingBefore);
        if (!storeBefore.isEmpty())
            QCOMPARE(FileHash(StoreFile()), storeBefore);
        QCOMPARE(Requests(), 0);
    }

    // An import cut short (Ctrl+C, or the file size limit ending it mid-write, as a full disk
    // would) leaves the store as it was and nothing behind. A second import meanwhile is
    // refused rather than allowed to undo the first.
    void interruptedImport_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+C") << "interrupt";
        QTest::newRow("file size limit") << "limit";
        QTest::newRow("a second import meanwhile") << "second";
    }

    void interruptedImport()
    {
        QFETCH(QString, how);
        ImportGoodFiles();
        // The hash every interrupted or refused change must leave in place.
        const QByteArray before = FileHash(StoreFile());
        // A file large enough to be cut in the middle.
        const QString big = FData->filePath(QStringLiteral("Z-V4-JAPAN-AMP-VS400_M250.csv"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("# CODE, JCODE, AVS, ARV, AVS_EB, AVS_REF\r\n");
            // Every row its own mesh (the third mesh's digits tell the 20 blocks apart): a
            // duplicate would end the import early, before it can be cut.
            for (int third = 0; third < 20; ++third) {
                QByteArray block;
                // first runs from 3622 to 6899, keeping last two digits 22 to 50: 33 hundreds of
                // 29 each make 957 first meshes, times 64 second and 20 third gives 1,224,960
                // rows.
                for (int first = 3622; first < 6900; first += 1) {
                    if (first % 100 > 50 || first % 100 < 22)
                        continue;
                    // For example first 3622, second 9 and third 13 give 3622000000 + 100000 +
                    // 10000 + 1000 + 300 + 11 = 3622111311; every code ends in 11.
                    for (int second = 0; second < 64; ++second)
                        block += QByteArray::number(qint64(first) * 1000000 + (second / 8) * 100000
                                                    + (second % 8) * 10000 + (third / 10) * 1000 + (third % 10) * 100
                                                    + 11)
                            + ", 11, 297.6, 1.29, -, 0\r\n";
                }
                // Each pass of the outer loop writes its 61,248 rows at once.
                file.write(block);
            }
        }
        QProcess process;
        process.setProcessEnvironment(Environment());
        // The interrupt and second-import rows run the tool directly, with no shell.
        if (how != u"limit") {
            process.start(QStringLiteral(SONDRAVA_LOOKUP), {QStringLiteral("data"), QStringLiteral("import"), big});
            QVERIFY(process.waitForStarted());
            // Waits until the import has made its .import copy, so the signal lands while the
            // change is under way.
            QTRY_VERIFY_WITH_TIMEOUT(!Leftovers().isEmpty(), 30000);
            // A further half second so the copy is being written when the signal arrives.
            QTest::qWait(500);
            if (how == u"second") {
                // A second import while the first still holds the store.
                const TToolRun second = Lookup({QStringLiteral("data"), QStringLiteral("import"),
                                            File(QStringLiteral("Z-V3-JAPAN-AMP-VS400_M250.zip"))});
                QCOMPARE(second.ExitCode, 1);
                QVERIFY2(second.Errors.contains(QStringLiteral("another import or removal is changing the store")),
                         qPrintable(second.Errors));
            }
            // Never a signal to pid 0, which is the test's own process group (and CTest's).
            const pid_t importer = pid_t(process.processId());
            // The import must still be running; a finished import would make the test prove
            // nothing.
            QVERIFY2(importer > 0 && process.state() == QProcess::Running,
                     "the import ended before it could be interrupted");
            ::kill(importer, SIGINT);
        } else {
            // Written by the shell: the limit holds for the tool alone.
            process.start(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("ulimit -f 2048; exec \"$0\" data import \"$1\""),
                           QStringLiteral(SONDRAVA_LOOKUP), big});
        }
        QVERIFY(process.waitForFinished(120000));
        // Being killed by a signal or exiting with a non-zero code both count as cut short.
        QVERIFY(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
        // The store, the temporary copies and data check must all be as they were before.
        QCOMPARE(FileHash(StoreFile()), before);
        QCOMPARE(Leftovers(), QStringList());
        QCOMPARE(Lookup({QStringLiteral("data"), QStringLiteral("check")}).ExitCode, 0);
    }

    // A download may hold a note or a document beside the CSV: those entries are skipped, and
    // the summary says which and why.
    void entriesBesideTheCsvAreSkipped()
    {
        // The beside/ archive holds a text note and a PDF next to the V3 CSV.
        const TToolRun import = Lookup({QStringLiteral("data"), QStringLiteral("import"),
                                        File(QStringLiteral("beside/Z-V3-JAPAN-AMP-VS400_M250.zip"))});
        QCOMPARE(import.ExitCode, 0);
        // Each skipped entry is reported with the line where reading it stopped.
        for (const QString& entry : {QStringLiteral("readme.txt line 2"), QStringLiteral("format.pdf line 1")})
            QVERIFY2(import.Output.contains(QStringLiteral("Z-V3-JAPAN-AMP-VS400_M250.zip: skipped %1: not a J-SHIS "
                                                           "mesh file: no column line (# CODE, ...) before the first row")
                                                .arg(entry)),
                     qPrintable(import.Output + import.Errors));
        QVERIFY2(Lookup({QStringLiteral("data"), QStringLiteral("list")})
                     .Output.contains(QStringLiteral("ground V3: 12 rows")),
                 "the CSV beside them is imported whole");
    }

    // A change killed outright (SIGKILL, a power cut) leaves its copy, as large as the store:
    // the next change removes it, and only such copies; a link among them goes, not what it
    // points to.
    void leftCopiesGo()
    {
        ImportGoodFiles();
        const QString outside = FData->filePath(QStringLiteral("outside"));
        {
            QFile target(outside);
            QVERIFY(target.open(QIODevice::WriteOnly) && target.write("kept") == 4);
        }
        // Names the tool treats as its own copies: .import- followed by six characters and .gpkg,
        // with or without -journal or -wal after it.
        const QStringList copies{QStringLiteral(".import-Ab12Cd.gpkg"), QStringLiteral(".import-Ab12Cd.gpkg-journal"),
                                 QStringLiteral(".import-x9Y8z7.gpkg-wal")};
        // Names that look alike but must stay: a .bak suffix, a .txt file, and a GeoPackage not
        // named .import.
        const QStringList others{QStringLiteral(".import-Ab12Cd.gpkg.bak"), QStringLiteral(".import-notes.txt"),
                                 QStringLiteral("sites.gpkg")}; // in the order of their names
        for (const QString& name : copies + others) {
            QFile file(Store() + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("left") == 4);
        }
        // A symbolic link named like a copy, pointing at the outside file.
        QVERIFY(QFile::link(outside, Store() + QStringLiteral("/.import-Lk0000.gpkg")));
        const TToolRun import = Lookup(
            {QStringLiteral("data"), QStringLiteral("import"), File(QStringLiteral("Z-V3-JAPAN-AMP-VS400_M250.zip"))});
        QCOMPARE(import.ExitCode, 0);
        // Of the names containing .import only the .bak and the .txt remain; sites.gpkg is outside
        // the filter and checked next.
        QCOMPARE(Leftovers(), others.first(2));
        QVERIFY(QFileInfo::exists(Store() + QStringLiteral("/sites.gpkg")));
        // The link is no longer there as a link.
        QVERIFY(!QFileInfo(Store() + QStringLiteral("/.import-Lk0000.gpkg")).isSymLink());
        QFile target(outside);
        QVERIFY(target.open(QIODevice::ReadOnly));
        // The file the link pointed to still holds "kept".
        QCOMPARE(target.readAll(), QByteArray("kept"));
    }
};

// QTEST_GUILESS_MAIN makes a QCoreApplication, with no GUI, and runs every test slot; the moc
// include supplies the Q_OBJECT code for a class defined in this .cpp.
QTEST_GUILESS_MAIN(TestOfflineData)
#include "tst_OfflineData.moc"
