#include "core/jshis/JshisCache.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace {

const QString Tokyo = QStringLiteral("5339461132");

QStringList FilesUnder(const QString& directory)
{
    QStringList files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(directory).relativeFilePath(it.next()));
    files.sort();
    return files;
}

bool Age(const QString& path, qint64 seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime);
}

// What the files take on disk, as the blocks they fill.
qint64 BlocksUnder(const QString& directory)
{
    qint64 total = 0;
    for (const QString& file : FilesUnder(directory))
        total += (QFileInfo(directory + u'/' + file).size() + CacheBlockSize - 1) / CacheBlockSize;
    return total;
}

} // namespace

// The disk cache of J-SHIS answers in a directory of each test's own.
class TestJshisCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(FDirectory.emplace().isValid()); }

    void keptPerApiModelAndMesh()
    {
        TJshisCache cache(FDirectory->path());
        cache.Store(DefaultGroundModel(), Tokyo, "ground V4");
        cache.Store(DefaultHazardModel(), Tokyo, "hazard 2020");
        cache.Store(GroundModelOf(u"V3").value(), Tokyo, "ground V3");
        QCOMPARE(FilesUnder(FDirectory->path()),
                 QStringList({"pshm/Y2020/AVR/TTL_MTTL/5339461132.geojson", "sstrct/V3/5339461132.geojson",
                              "sstrct/V4/5339461132.geojson"}));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("ground V4"));
        QCOMPARE(cache.Find(DefaultHazardModel(), Tokyo), QByteArray("hazard 2020"));
        QCOMPARE(cache.Find(GroundModelOf(u"V3").value(), Tokyo), QByteArray("ground V3"));
        QCOMPARE(cache.Find(DefaultGroundModel(), "5339461133"), std::nullopt);
        QCOMPARE(cache.Find(HazardModelOf(u"Y2020/MAX/TTL_MTTL").value(), Tokyo), std::nullopt);
        // Another cache object (another process) on the same directory reads them too.
        QCOMPARE(TJshisCache(FDirectory->path()).Find(DefaultGroundModel(), Tokyo), QByteArray("ground V4"));
        cache.Store(DefaultGroundModel(), Tokyo, "replaced");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("replaced"));
    }

    void validFor30Days_data()
    {
        QTest::addColumn<qint64>("age"); // seconds; negative: dated ahead
        QTest::addColumn<bool>("found");
        constexpr qint64 Day = 24 * 3600;
        QTest::newRow("just written") << qint64(0) << true;
        QTest::newRow("29 days") << 29 * Day << true;
        QTest::newRow("a minute short of 30 days") << 30 * Day - 60 << true;
        QTest::newRow("30 days") << 30 * Day << false;
        QTest::newRow("a year") << 365 * Day << false;
        QTest::newRow("half a minute ahead") << qint64(-30) << true;
        QTest::newRow("a day ahead") << -Day << false;
    }
    void validFor30Days()
    {
        QFETCH(qint64, age);
        QFETCH(bool, found);
        TJshisCache cache(FDirectory->path());
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        QVERIFY(Age(FDirectory->filePath("sstrct/V4/5339461132.geojson"), age));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo).has_value(), found);
        cache.Store(DefaultGroundModel(), Tokyo, "renewed");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("renewed"));
    }

    // Keys that are no model or no mesh code reach no file, wherever they point.
    void keysThatAreNoNames_data()
    {
        QTest::addColumn<TJshisModel>("model");
        QTest::addColumn<QString>("meshCode");
        QTest::newRow("nine digits") << DefaultGroundModel() << "533946113";
        QTest::newRow("eleven digits") << DefaultGroundModel() << "53394611320";
        QTest::newRow("line break after the code") << DefaultGroundModel() << "5339461132\n";
        QTest::newRow("mesh code as a path") << DefaultGroundModel() << "../../../x";
        QTest::newRow("model as a path") << TJshisModel{TJshisApi::ShallowStructure, "../../outside"} << Tokyo;
        QTest::newRow("absolute model") << TJshisModel{TJshisApi::Hazard, "/tmp"} << Tokyo;
        QTest::newRow("empty model") << TJshisModel{TJshisApi::Hazard, ""} << Tokyo;
    }
    void keysThatAreNoNames()
    {
        QFETCH(TJshisModel, model);
        QFETCH(QString, meshCode);
        const QString directory = FDirectory->filePath("a/b/jshis");
        TJshisCache cache(directory);
        cache.Store(model, meshCode, "answer");
        QCOMPARE(FilesUnder(FDirectory->path()), QStringList());
        QCOMPARE(cache.Find(model, meshCode), std::nullopt);
    }

    // A FIFO, a directory or a dangling link where an entry should be: nothing found, no wait,
    // and a store that cannot replace it fails quietly.
    void entriesThatAreNoFiles()
    {
        TJshisCache cache(FDirectory->path());
        QVERIFY(QDir().mkpath(FDirectory->filePath("sstrct/V4/5339461132.geojson")));
        QVERIFY(QDir().mkpath(FDirectory->filePath("pshm/Y2020/AVR/TTL_MTTL")));
        QCOMPARE(mkfifo(qPrintable(FDirectory->filePath("pshm/Y2020/AVR/TTL_MTTL/5339461132.geojson")), 0600), 0);
        QVERIFY(QFile::link(FDirectory->filePath("nowhere"), FDirectory->filePath("sstrct/V4/5339461133.geojson")));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
        QCOMPARE(cache.Find(DefaultHazardModel(), Tokyo), std::nullopt);
        QCOMPARE(cache.Find(DefaultGroundModel(), "5339461133"), std::nullopt);
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
    }

    void unwritableDirectory()
    {
        QFile blocker(FDirectory->filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        TJshisCache cache(FDirectory->filePath("file/jshis"));
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
        QCOMPARE(TJshisCache(QString()).Find(DefaultGroundModel(), Tokyo), std::nullopt);
    }

    // The files never take more than the bound, counted in blocks; the entries written last stay.
    void boundedInSize()
    {
        constexpr qint64 BoundBlocks = 10;
        constexpr int Entries = 40;
        TJshisCache cache(FDirectory->path(), {std::chrono::hours(24 * 30), BoundBlocks * CacheBlockSize});
        for (int i = 0; i < Entries; ++i) {
            const QString mesh = QStringLiteral("53394611%1").arg(i, 2, 10, QChar(u'0'));
            // 600 bytes fill a block as 4 KiB do; 4,097 bytes fill two.
            cache.Store(i % 2 ? DefaultGroundModel() : DefaultHazardModel(), mesh, QByteArray(i % 3 ? 600 : 4097, 'x'));
            // Dated in the order written, a minute apart, as a long run would date them.
            QVERIFY(Age(FDirectory->filePath(i % 2 ? "sstrct/V4/" : "pshm/Y2020/AVR/TTL_MTTL/") + mesh + ".geojson",
                        (Entries - i) * 60));
            QVERIFY2(BlocksUnder(FDirectory->path()) <= BoundBlocks, qPrintable(QString::number(i)));
        }
        const QStringList files = FilesUnder(FDirectory->path());
        QVERIFY(files.size() >= 5);
        QVERIFY(files.contains("sstrct/V4/5339461139.geojson"));
        QVERIFY(files.contains("pshm/Y2020/AVR/TTL_MTTL/5339461138.geojson"));
        QVERIFY(!files.contains("pshm/Y2020/AVR/TTL_MTTL/5339461100.geojson"));
        // An entry larger than the room a clean-up makes is not kept.
        cache.Store(DefaultGroundModel(), Tokyo, QByteArray(8 * CacheBlockSize, 'x'));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
    }

    // A reader beside a writer that keeps replacing an entry sees one whole entry or another,
    // never a part of one.
    void wholeOrAbsent()
    {
        const QByteArray first(512 * 1024, 'a');
        const QByteArray second(256 * 1024, 'b');
        std::atomic<bool> done{false};
        std::thread writer([&] {
            TJshisCache cache(FDirectory->path());
            for (int i = 0; i < 200; ++i)
                cache.Store(DefaultGroundModel(), Tokyo, i % 2 ? second : first);
            done = true;
        });
        TJshisCache reader(FDirectory->path());
        int seen = 0;
        bool whole = true;
        while (!done) {
            if (const std::optional<QByteArray> entry = reader.Find(DefaultGroundModel(), Tokyo)) {
                ++seen;
                whole = whole && (*entry == first || *entry == second);
            }
        }
        writer.join();
        QVERIFY(whole);
        QVERIFY(seen > 0);
        QCOMPARE(FilesUnder(FDirectory->path()), QStringList{"sstrct/V4/5339461132.geojson"});
    }

    void userDirectory()
    {
        qputenv("XDG_CACHE_HOME", FDirectory->path().toUtf8());
        QCOMPARE(TJshisCache::UserDirectory(), FDirectory->path() + "/Sondrava/jshis");
    }

private:
    std::optional<QTemporaryDir> FDirectory;
};

QTEST_APPLESS_MAIN(TestJshisCache)
#include "tst_JshisCache.moc"
