#include "FakeJshis.h"
#include "core/jshis/JshisCache.h"
#include "core/jshis/JshisProfile.h"
#include "core/net/HttpsGet.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both request targets below carry this same mesh code, so their counts only see requests for it.
const QString Tokyo = QStringLiteral("5339461132");
const QString GroundTarget = QStringLiteral("/map/api/sstrct/V4/meshinfo.geojson?meshcode=5339461132");
const QString HazardTarget = QStringLiteral("/map/api/pshm/Y2024/AVR/TTL_MTTL/meshinfo.geojson?meshcode=5339461132");

// The words here are the first word of every expected line in the tables.
QString OutcomeName(TJshisOutcome outcome)
{
    switch (outcome) {
    case TJshisOutcome::Answered:
        return QStringLiteral("answered");
    case TJshisOutcome::NoData:
        return QStringLiteral("no data");
    case TJshisOutcome::RequestFailed:
        return QStringLiteral("request failed");
    case TJshisOutcome::Malformed:
        return QStringLiteral("malformed");
    }
    // Reached only for a value outside the four cases, giving an empty outcome.
    return {};
}

// Each value as "text" or "!problem".
QStringList Values(const QList<TJshisValue>& values)
{
    QStringList texts;
    for (const TJshisValue& value : values)
        texts.append(value.Problem.isEmpty() ? value.Text : u'!' + value.Problem);
    return texts;
}

// A result as one line: outcome, values or failure, and where it came from.
template <typename Profile>
QString Summary(const TJshisResult<Profile>& result, const QList<TJshisValue>& values)
{
    // Values are shown only for Answered; a failure adds its message and status, so a 403 reads
    // "request failed HTTP/1.1 403 Forbidden (403)".
    QString text = OutcomeName(result.Outcome);
    if (result.Outcome == TJshisOutcome::Answered)
        text += u' ' + Values(values).join(u'|');
    if (!result.Failure.isEmpty())
        text += QStringLiteral(" %1 (%2)").arg(result.Failure).arg(result.Status);
    // The " cached" suffix is how the tests tell a disk answer from a fresh one.
    return text + (result.FromCache ? QStringLiteral(" cached") : QString());
}

QString Ground(const TJshisResult<TGroundProfile>& result)
{
    const TGroundProfile& p = result.Value;
    // This order must match the table columns, which the missing-values row spells out as ARV,
    // AVS, JCODE, JNAME.
    return Summary(result, {p.Amplification, p.AverageVelocity, p.LandformCode, p.LandformName});
}

QString Hazard(const TJshisResult<THazardProfile>& result)
{
    const THazardProfile& p = result.Value;
    // Order matches T30_I45_PS, T30_I50_PS, T30_I55_PS, T30_I60_PS as in the missing-values row.
    return Summary(result, {p.Intensity5Lower, p.Intensity5Upper, p.Intensity6Lower, p.Intensity6Upper});
}

} // namespace

// Both APIs asked through the real HTTPS client of a local stand-in, with and without the
// disk cache: what each answer gives, what is kept, and how many requests the stand-in sees.
class TestJshisProfile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(FServer.Start(), qPrintable(FServer.Error()));
        // The lookups take their base address from this variable, as transportFailure shows by
        // pointing it elsewhere.
        qputenv("SONDRAVA_JSHIS_URL", FServer.BaseUrl().toUtf8());
        FClient.emplace(THttpsGet::TOptions{{}, FServer.CertificateFile()});
    }

    void init()
    {
        // Re-emplacing drops the previous directory, so no entry from an earlier test or row can
        // be found by the next.
        QVERIFY(FDirectory.emplace().isValid());
        // The cache lives in the "jshis" subdirectory, which staleEntries relies on to find the
        // entry file.
        FCache.emplace(FDirectory->path(), QStringLiteral("jshis"));
        // Tests that set no scenario of their own get the documented answer for both APIs.
        QVERIFY(FServer.SetGeoJson("sstrct", "documented"));
        QVERIFY(FServer.SetGeoJson("pshm", "documented"));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<QString>("hazard");
        // Whether the first answer is stored: no-data answers are kept, while any value problem,
        // malformed answer or failed request is not.
        QTest::addColumn<bool>("kept");
        QTest::newRow("documented") << "documented"
                                    << "answered 1.29|297.6|13|ローム台地"
                                    << "answered 0.958712|0.781234|0.473500|0.150000" << true;
        QTest::newRow("byte order mark") << "bom"
                                         << "answered 1.29|297.6|13|ローム台地"
                                         << "answered 0.958712|0.781234|0.473500|0.150000" << true;
        QTest::newRow("no values") << "empty-values"
                                   << "answered |||"
                                   << "answered |||" << true;
        QTest::newRow("empty collection") << "empty-features"
                                          << "no data"
                                          << "no data" << true;
        QTest::newRow("404: no data") << "404"
                                      << "no data"
                                      << "no data" << true;
        // A problem in one value leaves the others readable: ARV 1.29 still comes through.
        QTest::newRow("values that fail their checks")
            << "bad-values"
            << "answered 1.29|!AVS is not a decimal number|!JCODE is not a whole number|"
               "!JNAME holds the control character U+001B"
            << "answered !T30_I45_PS is not a probability (above 1)|!T30_I50_PS is not a decimal number|"
               "0.470000|0.150000"
            << false;
        QTest::newRow("numbers and exponents") << "numbers"
                                               << "answered 1.29|297.6|13|ローム台地"
                                               << "answered 0.958712|0.781234|0.473500|0.150000" << true;
        QTest::newRow("tag character, ARV -1, probability above 1")
            << "hostile-names"
            << "answered !ARV is not a decimal number|297.6|13|!JNAME holds the control character U+E0041"
            << "answered !T30_I45_PS is not a probability (above 1)|0.781234|0.473500|0.150000" << false;
        QTest::newRow("status Success, the mesh in metaData") << "status-success"
                                                              << "answered 1.29|297.6|13|ローム台地"
                                                              << "answered 0.958712|0.781234|0.473500|0.150000" << true;
        QTest::newRow("status Error") << "status-error"
                                      << "malformed unexpected answer of J-SHIS: its status is not Success (0)"
                                      << "malformed unexpected answer of J-SHIS: its status is not Success (0)"
                                      << false;
        QTest::newRow("a Point with features")
            << "point-type"
            << "malformed unexpected answer of J-SHIS: not a FeatureCollection (0)"
            << "malformed unexpected answer of J-SHIS: not a FeatureCollection (0)" << false;
        QTest::newRow("another mesh")
            << "other-mesh"
            << "malformed unexpected answer of J-SHIS: it is about another mesh than 5339461132 (0)"
            << "malformed unexpected answer of J-SHIS: it is about another mesh than 5339461132 (0)" << false;
        QTest::newRow("another mesh in metaData")
            << "other-mesh-metadata"
            << "malformed unexpected answer of J-SHIS: it is about another mesh than 5339461132 (0)"
            << "malformed unexpected answer of J-SHIS: it is about another mesh than 5339461132 (0)" << false;
        QTest::newRow("values missing")
            << "missing-values"
            << "answered !the answer holds no ARV|!the answer holds no AVS|!the answer holds no JCODE|"
               "!the answer holds no JNAME"
            << "answered !the answer holds no T30_I45_PS|!the answer holds no T30_I50_PS|"
               "!the answer holds no T30_I55_PS|!the answer holds no T30_I60_PS"
            << false;
        QTest::newRow("no features") << "no-features"
                                     << "malformed unexpected answer of J-SHIS: no list of features (0)"
                                     << "malformed unexpected answer of J-SHIS: no list of features (0)" << false;
        QTest::newRow("no properties")
            << "no-properties"
            << "malformed unexpected answer of J-SHIS: the first feature has no properties (0)"
            << "malformed unexpected answer of J-SHIS: the first feature has no properties (0)" << false;
        QTest::newRow("array") << "not-object"
                               << "malformed unexpected answer of J-SHIS: not an object (0)"
                               << "malformed unexpected answer of J-SHIS: not an object (0)" << false;
        QTest::newRow("cut short") << "truncated"
                                   << "malformed unexpected answer of J-SHIS: unterminated string (0)"
                                   << "malformed unexpected answer of J-SHIS: unterminated string (0)" << false;
        QTest::newRow("html page") << "html"
                                   << "malformed unexpected answer of J-SHIS: illegal value (0)"
                                   << "malformed unexpected answer of J-SHIS: illegal value (0)" << false;
        QTest::newRow("403") << "403"
                             << "request failed HTTP/1.1 403 Forbidden (403)"
                             << "request failed HTTP/1.1 403 Forbidden (403)" << false;
        QTest::newRow("500") << "500"
                             << "request failed HTTP/1.1 500 Internal Server Error (500)"
                             << "request failed HTTP/1.1 500 Internal Server Error (500)" << false;
    }
    // First round: each target is asked exactly once, two requests in all; the second round adds
    // none if kept, else two more.
    void answers()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, ground);
        QFETCH(QString, hazard);
        QFETCH(bool, kept);
        QVERIFY(FServer.SetGeoJson("sstrct", scenario));
        QVERIFY(FServer.SetGeoJson("pshm", scenario));
        QCOMPARE(Ground(AskGroundProfile(Get(), &*FCache, DefaultGroundModel(), Tokyo)), ground);
        QCOMPARE(Hazard(AskHazardProfile(Get(), &*FCache, DefaultHazardModel(), Tokyo)), hazard);
        QCOMPARE(FServer.RequestCount(GroundTarget), 1);
        QCOMPARE(FServer.RequestCount(HazardTarget), 1);
        QCOMPARE(FServer.RequestCount("/"), 2);
        // Asked again: what was kept comes from the disk, anything else from the service.
        QCOMPARE(Ground(AskGroundProfile(Get(), &*FCache, DefaultGroundModel(), Tokyo)),
                 kept ? ground + " cached" : ground);
        QCOMPARE(Hazard(AskHazardProfile(Get(), &*FCache, DefaultHazardModel(), Tokyo)),
                 kept ? hazard + " cached" : hazard);
        QCOMPARE(FServer.RequestCount("/"), kept ? 2 : 4);
    }

    // An entry past its 30 days, dated ahead or at the epoch, or one that fails what a fresh
    // answer must pass, is asked anew and replaced.
    void staleEntries_data()
    {
        // Three modes: a null to leaves the entry as stored and only its date changes; an empty
        // from swaps the whole entry for to; otherwise every occurrence of from is replaced by to.
        QTest::addColumn<QByteArray>("from"); // the entry as stored, with from replaced by to
        QTest::addColumn<QByteArray>("to");   // null: left whole; empty from: replaced whole
        QTest::addColumn<qint64>("age");      // seconds
        QTest::addColumn<int>("requests");
        QTest::newRow("fresh") << QByteArray() << QByteArray() << qint64(3600) << 0;
        QTest::newRow("expired") << QByteArray() << QByteArray() << qint64(31 * 24 * 3600) << 1;
        QTest::newRow("dated a day ahead") << QByteArray() << QByteArray() << qint64(-24 * 3600) << 1;
        // An age equal to the current time puts the modification time at the epoch.
        QTest::newRow("dated at the epoch") << QByteArray() << QByteArray() << QDateTime::currentSecsSinceEpoch() << 1;
        QTest::newRow("corrupt") << QByteArray("") << QByteArray("{\"type\":\"FeatureColl") << qint64(0) << 1;
        // The length is given so the bytes after the leading NUL are kept.
        QTest::newRow("garbage bytes") << QByteArray("") << QByteArray("\x00\xff\xfe garbage", 12) << qint64(0) << 1;
        QTest::newRow("emptied") << QByteArray("") << QByteArray("") << qint64(0) << 1;
        QTest::newRow("ARV -1 in valid JSON")
            << QByteArray(R"("ARV": "1.29")") << QByteArray(R"("ARV": "-1")") << qint64(0) << 1;
        QTest::newRow("one flipped byte in a value")
            << QByteArray(R"("ARV": "1.29")") << QByteArray(R"("ARV": "1.2y")") << qint64(0) << 1;
        QTest::newRow("about another mesh")
            << QByteArray(R"("5339461132")") << QByteArray(R"("5238337032")") << qint64(0) << 1;
        QTest::newRow("status Error") << QByteArray(R"({"type": "FeatureCollection")")
                                      << QByteArray(R"({"status": "Error", "type": "FeatureCollection")") << qint64(0)
                                      << 1;
    }
    // The first ask stores a good entry, which is then damaged or redated on disk before a second
    // ask decides between disk and service.
    void staleEntries()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(qint64, age);
        QFETCH(int, requests);
        const QString entry = FDirectory->filePath("jshis/" + JshisCacheEntryPath(DefaultGroundModel(), Tokyo));
        AskGroundProfile(Get(), &*FCache, DefaultGroundModel(), Tokyo);
        const QByteArray stored = FCache->Find(DefaultGroundModel(), Tokyo).value();
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (!to.isNull()) {
            const QByteArray content = from.isEmpty() ? to : QByteArray(stored).replace(from, to);
            // Guards the row itself: a from that is not found would change nothing and test
            // nothing.
            QVERIFY(content != stored);
            QVERIFY(file.resize(0));
            QCOMPARE(file.write(content), content.size());
        }
        // The entry's age is read from its modification time, so setting it here is what makes it
        // fresh, expired or dated ahead.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime));
        file.close();
        // Clearing the count makes the next comparison count only the second ask.
        QVERIFY(FServer.SetGeoJson("sstrct", "documented")); // forgets the first request
        QCOMPARE(Ground(AskGroundProfile(Get(), &*FCache, DefaultGroundModel(), Tokyo)),
                 requests ? "answered 1.29|297.6|13|ローム台地" : "answered 1.29|297.6|13|ローム台地 cached");
        QCOMPARE(FServer.RequestCount("/"), requests);
        // Replaced: whole again and fresh.
        QCOMPARE(FCache->Find(DefaultGroundModel(), Tokyo), stored);
        QVERIFY(QFileInfo(entry).lastModified().secsTo(QDateTime::currentDateTimeUtc()) < 31 * 24 * 3600);
    }

    // Without a cache both asks reach the service and nothing is written, not even hidden files in
    // subdirectories.
    void noCacheAsksEveryTime()
    {
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(Ground(AskGroundProfile(Get(), nullptr, DefaultGroundModel(), Tokyo)),
                     "answered 1.29|297.6|13|ローム台地");
        }
        QCOMPARE(FServer.RequestCount(GroundTarget), 2);
        QVERIFY(!QDirIterator(FDirectory->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories).hasNext());
    }

    void transportFailure()
    {
        // Nothing listens on port 1 of the loopback address, so the request fails before any HTTP
        // answer.
        qputenv("SONDRAVA_JSHIS_URL", "https://127.0.0.1:1");
        const TJshisResult<THazardProfile> result = AskHazardProfile(Get(), &*FCache, DefaultHazardModel(), Tokyo);
        // Restored before the checks, since a failing QCOMPARE returns early and would leave later
        // tests pointing at the dead address.
        qputenv("SONDRAVA_JSHIS_URL", FServer.BaseUrl().toUtf8());
        QCOMPARE(result.Outcome, TJshisOutcome::RequestFailed);
        // Status stays 0 because no HTTP status line arrived; a failed request is not stored.
        QCOMPARE(result.Status, 0);
        QVERIFY(!result.Failure.isEmpty());
        QCOMPARE(FCache->Find(DefaultHazardModel(), Tokyo), std::nullopt);
    }

private:
    // Each call fetches through the shared client and runs the lookup's check on the raw bytes
    // before handing them back, so anything the check does with a bad answer happens inside this
    // function.
    TJshisGet Get()
    {
        return [this](const QString& url, const TJshisCheck& check) {
            QByteArray answer = FClient->Get(url);
            check(answer);
            return answer;
        };
    }

    TFakeJshis FServer;
    std::optional<THttpsGet> FClient;
    std::optional<QTemporaryDir> FDirectory;
    // Declared after the directory, so it is destroyed before the directory it writes into.
    std::optional<TJshisCache> FCache;
};

QTEST_GUILESS_MAIN(TestJshisProfile)
#include "tst_JshisProfile.moc"
