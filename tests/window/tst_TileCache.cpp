#include "FakeGsi.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString TileHost = QStringLiteral("cyberjapandata.gsi.go.jp");

struct TStart {
    int ExitCode = -1;
    QString Figures; // what map_start printed
    QList<TGsiEvent> TileRequests;
};

} // namespace

// The map keeps the tiles it has seen: two starts of the window with the same cache
// directory, against a tile stand-in that counts the requests. With ordinary caching
// headers the second start asks for none of the tiles the first one fetched (at most it
// revalidates them), whichever map layer the user keeps; with "no-store" it fetches them
// all again, which shows the counting.
class TestTileCache : public QObject {
    Q_OBJECT
private:
    static TStart StartWindow(TFakeGsi& gsi, const QTemporaryDir& home)
    {
        const qsizetype before = gsi.Events(QStringLiteral("request"), TileHost).size();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(SONDRAVA_MAP_START), {QString::number(gsi.Port())});
        TStart start;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return start;
        }
        start.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        start.Figures =
            QString::fromUtf8(process.readAllStandardOutput()).trimmed().replace(u'\n', QStringLiteral(", "));
        start.TileRequests = gsi.Events(QStringLiteral("request"), TileHost).mid(before);
        return start;
    }

    static QSet<QString> Paths(const QList<TGsiEvent>& requests, bool conditional)
    {
        QSet<QString> paths;
        for (const TGsiEvent& request : requests)
            if (request.Conditional == conditional)
                paths.insert(request.Path);
        return paths;
    }

private Q_SLOTS:
    void secondStart_data()
    {
        QTest::addColumn<QStringList>("serverOptions");
        QTest::addColumn<QString>("layer"); // kept by the user; none: ""
        QTest::addColumn<QString>("tileFolder");
        QTest::addColumn<bool>("fetchedAgain");
        const QStringList cacheable{QStringLiteral("--cacheable-tiles")};
        QTest::newRow("ordinary caching headers") << cacheable << ""
                                                  << "/xyz/std/" << false;
        QTest::newRow("ordinary caching headers, 淡色地図") << cacheable << "pale"
                                                            << "/xyz/pale/" << false;
        QTest::newRow("ordinary caching headers, 写真") << cacheable << "seamlessphoto"
                                                        << "/xyz/seamlessphoto/" << false;
        QTest::newRow("no-store") << QStringList{} << ""
                                  << "/xyz/std/" << true;
    }
    void secondStart()
    {
        QFETCH(QStringList, serverOptions);
        QFETCH(QString, layer);
        QFETCH(QString, tileFolder);
        QFETCH(bool, fetchedAgain);
        // One server for both starts: the cache knows a tile by its address, port included.
        TFakeGsi gsi;
        QVERIFY(gsi.Start(serverOptions));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        if (!layer.isEmpty()) {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config/Sondrava")));
            QFile settings(home.filePath(QStringLiteral("config/Sondrava/settings.ini")));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[map]\nlayer=" + layer.toLatin1() + '\n');
        }

        const TStart first = StartWindow(gsi, home);
        QCOMPARE(first.ExitCode, 0);
        const QSet<QString> fetched = Paths(first.TileRequests, false);
        QVERIFY(!fetched.isEmpty());
        for (const QString& path : fetched)
            QVERIFY2(path.startsWith(tileFolder), qPrintable(path));
        const TStart second = StartWindow(gsi, home);
        QCOMPARE(second.ExitCode, 0);
        const QSet<QString> fetchedAgainPaths = Paths(second.TileRequests, false) & fetched;
        if (fetchedAgain)
            QCOMPARE(fetchedAgainPaths, fetched);
        else
            QVERIFY2(fetchedAgainPaths.isEmpty(), qPrintable(QStringList(fetchedAgainPaths.values()).join(u' ')));

        // The cache is in the user's cache directory.
        QVERIFY(QDir(home.filePath(QStringLiteral("cache/Sondrava/browser/Cache"))).exists());

        qInfo("tile requests: first start %lld (%s), second start %lld (%lld revalidations) (%s)",
              static_cast<long long>(first.TileRequests.size()), qPrintable(first.Figures),
              static_cast<long long>(second.TileRequests.size()),
              static_cast<long long>(Paths(second.TileRequests, true).size()), qPrintable(second.Figures));
    }
};

QTEST_GUILESS_MAIN(TestTileCache)
#include "tst_TileCache.moc"
