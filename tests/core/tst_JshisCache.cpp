/*
 * Tests TJshisCache, which keeps J-SHIS answers as files below a base folder. The path is
 * format-1, a folder per server, and the API and model path, with the mesh code plus .geojson as
 * the file name. Each test gets fresh temporary base and victim folders from init(). cleanup()
 * compares a snapshot of the victim against the one taken in init, so any read, write or removal
 * that escapes the cache through a link, a FIFO or a foreign folder fails the test. Rows cover
 * lookup keys, expiry by modification time, size bounds counted in blocks, planted files and
 * folders, refused cache folders, and concurrent replacement.
 */
#include "core/jshis/JshisCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mesh code most stores use; other ten-digit codes are built by appending two digits to
// 53394611.
const QString Tokyo = QStringLiteral("5339461132");
// Relative to the base given to the cache; CacheDirectory() joins the two.
const QString Folder = QStringLiteral("Sondrava/jshis");
// The entries' folder for the public server, below the cache's folder.
const QString Entries = QStringLiteral("format-1/https_www.j-shis.bosai.go.jp/");
// Ground entries of the default model V4, named after the mesh code.
const QString GroundEntry = Entries + QStringLiteral("sstrct/V4/5339461132.geojson");
// The hazard entry's folders repeat the model's path Y2024/AVR/TTL_MTTL.
const QString HazardEntry = Entries + QStringLiteral("pshm/Y2024/AVR/TTL_MTTL/5339461132.geojson");

// Lists files only, hidden and system ones included, as paths relative to directory and sorted, so
// lists can be compared with QCOMPARE.
QStringList FilesUnder(const QString& directory)
{
    QStringList files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(directory).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Moves the modification time seconds into the past, or into the future when seconds is negative.
// The file must be opened for setFileTime, so an unwritable path makes this return false.
bool Age(const QString& path, qint64 seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime);
}

// Sets the modification time to an exact moment, used to date entries at the epoch.
bool DateAt(const QString& path, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// What the files take on disk, as the blocks they fill.
qint64 BlocksUnder(const QString& directory)
{
    // Each file is rounded up to whole blocks: with 4096-byte blocks, 600 bytes count as (600 +
    // 4095) / 4096 = 1 and 4097 bytes as 2.
    qint64 total = 0;
    for (const QString& file : FilesUnder(directory))
        total += (QFileInfo(directory + u'/' + file).size() + CacheBlockSize - 1) / CacheBlockSize;
    return total;
}

// Every name under the folder with its kind, owner, mode, time and content (a link's target),
// without following links: equal before and after only when nothing there was touched.
QByteArray Snapshot(const QString& directory)
{
    // Unlike FilesUnder, folders, links and FIFOs are listed too, so a created or removed name of
    // any kind changes the snapshot.
    QByteArray lines;
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    // Sorting makes the result independent of the order the iterator finds names in.
    paths.sort();
    for (const QString& path : paths) {
        struct stat status {};
        // lstat looks at a link itself, not its target; a name that cannot be looked at ends the
        // snapshot with a line naming it.
        if (lstat(QFile::encodeName(path).constData(), &status) != 0)
            return "cannot look at " + QFile::encodeName(path);
        QByteArray content;
        if (S_ISLNK(status.st_mode)) {
            // A link is recorded by its target text, so a retargeted link shows up without
            // touching what it points at.
            content = QFile::encodeName(QFile::symLinkTarget(path));
        } else if (S_ISREG(status.st_mode)) {
            // Only regular files are opened and hashed; FIFOs and devices are never opened, since
            // opening a FIFO would block.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                content = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        // Mode in octal, owner uid and modification seconds complete the line, so a chmod, chown
        // or touch also changes the snapshot.
        lines += QFile::encodeName(QDir(directory).relativeFilePath(path)) + ' ' + QByteArray::number(status.st_mode, 8)
            + ' ' + QByteArray::number(status.st_uid) + ' ' + QByteArray::number(qint64(status.st_mtime)) + ' '
            + content + '\n';
    }
    return lines;
}

} // namespace

// The disk cache of J-SHIS answers under a base folder of each test's own, with a victim
// folder beside it that nothing may touch.
class TestJshisCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With the variable unset, entries go to the public server's folder that Entries names.
    void initTestCase() { qunsetenv("SONDRAVA_JSHIS_URL"); }

    void init()
    {
        // emplace drops the previous test's temporary folder, and with it the folder itself, so
        // each test starts empty.
        QVERIFY(FBase.emplace().isValid());
        QVERIFY(FVictim.emplace().isValid());
        QFile file(FVictim->filePath("precious.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("another program's file\n");
        file.close();
        QVERIFY(QDir().mkpath(FVictim->filePath("V4")));
        // 130 files named as entries would be, for when a link leads the cache into this folder.
        for (int i = 0; i < 130; ++i) {
            QFile named(FVictim->filePath(QStringLiteral("V4/53394611%1.geojson").arg(i, 2, 10, QChar(u'0'))));
            QVERIFY(named.open(QIODevice::WriteOnly));
            named.write(QByteArray(600, 'v'));
        }
        // A FIFO in the victim, which a cache following a link would block on or replace.
        QCOMPARE(mkfifo(qPrintable(FVictim->filePath("fifo")), 0600), 0);
        // Taken after the victim is filled; cleanup() requires it unchanged.
        FVictimBefore = Snapshot(FVictim->path());
    }

    void cleanup() { QCOMPARE(Snapshot(FVictim->path()), FVictimBefore); }

    void keptPerApiModelAndMesh()
    {
        TJshisCache cache(FBase->path(), Folder);
        // An empty refusal means the cache folder was accepted.
        QCOMPARE(cache.Refusal(), QString());
        cache.Store(DefaultGroundModel(), Tokyo, "ground V4");
        cache.Store(DefaultHazardModel(), Tokyo, "hazard 2024");
        cache.Store(GroundModelOf(u"V3").value(), Tokyo, "ground V3");
        // The sorted list puts pshm before sstrct and V3 before V4; one file per model and mesh.
        QCOMPARE(FilesUnder(CacheDirectory()),
                 QStringList({HazardEntry, Entries + "sstrct/V3/5339461132.geojson", GroundEntry}));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("ground V4"));
        QCOMPARE(cache.Find(DefaultHazardModel(), Tokyo), QByteArray("hazard 2024"));
        QCOMPARE(cache.Find(GroundModelOf(u"V3").value(), Tokyo), QByteArray("ground V3"));
        // Another mesh code or another model of the same API finds nothing.
        QCOMPARE(cache.Find(DefaultGroundModel(), "5339461133"), std::nullopt);
        QCOMPARE(cache.Find(HazardModelOf(u"Y2020/AVR/TTL_MTTL").value(), Tokyo), std::nullopt);
        // Another cache object (another process) on the same directory reads them too.
        QCOMPARE(TJshisCache(FBase->path(), Folder).Find(DefaultGroundModel(), Tokyo), QByteArray("ground V4"));
        // A second store to the same key replaces the content.
        cache.Store(DefaultGroundModel(), Tokyo, "replaced");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("replaced"));
        // Only the user may enter the folders or read the entries.
        QCOMPARE(QFileInfo(CacheDirectory()).permissions() & 0x0077, 0);
        QCOMPARE(QFileInfo(FBase->filePath("Sondrava")).permissions() & 0x0077, 0);
        struct stat status {};
        QCOMPARE(stat(qPrintable(CacheDirectory() + u'/' + GroundEntry), &status), 0);
        // Entry files are created with mode 0600.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    // Each server has entries of its own: a run against a stand-in leaves the real one's alone.
    void keptPerServer()
    {
        TJshisCache cache(FBase->path(), Folder);
        cache.Store(DefaultGroundModel(), Tokyo, "public");
        qputenv("SONDRAVA_JSHIS_URL", "https://127.0.0.1:8443/");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
        cache.Store(DefaultGroundModel(), Tokyo, "stand-in");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("stand-in"));
        // This server has no folder name the cache will use, so the store writes nothing and the
        // find misses.
        qputenv("SONDRAVA_JSHIS_URL", "https://[::1]:8443");
        cache.Store(DefaultGroundModel(), Tokyo, "no name for this server");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
        qunsetenv("SONDRAVA_JSHIS_URL");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("public"));
        // The server folder is named from scheme, host and port, joined by underscores.
        QCOMPARE(FilesUnder(CacheDirectory()),
                 QStringList({"format-1/https_127.0.0.1_8443/sstrct/V4/5339461132.geojson", GroundEntry}));
    }

    void validFor30Days_data()
    {
        QTest::addColumn<qint64>("age"); // seconds; negative: dated ahead
        QTest::addColumn<bool>("found");
        // Ages are seconds before now; Age sets them on the entry after each store.
        constexpr qint64 Day = 24 * 3600;
        QTest::newRow("just written") << qint64(0) << true;
        QTest::newRow("29 days") << 29 * Day << true;
        QTest::newRow("a minute short of 30 days") << 30 * Day - 60 << true;
        // Exactly 30 days is already too old, so the limit is exclusive.
        QTest::newRow("30 days") << 30 * Day << false;
        QTest::newRow("a year") << 365 * Day << false;
        // Dates a little ahead are tolerated, half a minute here, but two minutes ahead already
        // counts as invalid.
        QTest::newRow("half a minute ahead") << qint64(-30) << true;
        QTest::newRow("two minutes ahead") << qint64(-120) << false;
        QTest::newRow("a day ahead") << -Day << false;
        QTest::newRow("ten years ahead") << -3650 * Day << false;
    }
    void validFor30Days()
    {
        QFETCH(qint64, age);
        QFETCH(bool, found);
        TJshisCache cache(FBase->path(), Folder);
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        QVERIFY(Age(CacheDirectory() + u'/' + GroundEntry, age));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo).has_value(), found);
        // After a miss, a new store renews the entry with a fresh date.
        cache.Store(DefaultGroundModel(), Tokyo, "renewed");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("renewed"));
    }

    // A long MaxAge must not make an entry at the epoch young: its date says nothing.
    void datedAtTheEpoch()
    {
        // The options are the maximum age and the size bound in bytes; here the age is a century
        // and the bound 1 MiB.
        TJshisCache cache(FBase->path(), Folder, {std::chrono::hours(24 * 365 * 100), 1 << 20});
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        // Dated at the epoch, the entry is not found despite the century of allowed age.
        QVERIFY(DateAt(CacheDirectory() + u'/' + GroundEntry, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
        // A day after the epoch is within the century, so the same entry is found again.
        QVERIFY(DateAt(CacheDirectory() + u'/' + GroundEntry, QDateTime::fromSecsSinceEpoch(3600 * 24, Qt::UTC)));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("answer"));
    }

    // Keys that are no model or no mesh code reach no file, wherever they point.
    void keysThatAreNoNames_data()
    {
        QTest::addColumn<TJshisModel>("model");
        QTest::addColumn<QString>("meshCode");
        // The mesh code must be exactly ten digits with nothing after them.
        QTest::newRow("nine digits") << DefaultGroundModel() << "533946113";
        QTest::newRow("eleven digits") << DefaultGroundModel() << "53394611320";
        QTest::newRow("line break after the code") << DefaultGroundModel() << "5339461132\n";
        QTest::newRow("mesh code as a path") << DefaultGroundModel() << "../../../x";
        // Model paths that climb out, are absolute or are empty must reach no file either.
        QTest::newRow("model as a path") << TJshisModel{TJshisApi::ShallowStructure, "../../outside"} << Tokyo;
        QTest::newRow("absolute model") << TJshisModel{TJshisApi::Hazard, "/tmp"} << Tokyo;
        QTest::newRow("empty model") << TJshisModel{TJshisApi::Hazard, ""} << Tokyo;
    }
    void keysThatAreNoNames()
    {
        QFETCH(TJshisModel, model);
        QFETCH(QString, meshCode);
        // The base does not exist yet; the cache creates it.
        TJshisCache cache(FBase->filePath("a/b"), Folder);
        QCOMPARE(QFileInfo(FBase->filePath("a/b")).permissions() & 0x0077, 0); // a base made for the user alone
        cache.Store(model, meshCode, "answer");
        // Not one file anywhere below the base, not even for the other parts of the path.
        QCOMPARE(FilesUnder(FBase->path()), QStringList());
        QCOMPARE(cache.Find(model, meshCode), std::nullopt);
    }

    // What is planted where an entry should be: never read, never written through; the name
    // is removed (a link itself, never its target) and the next store puts an entry there.
    void plantedEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("replaced");
        // Each kind is planted at the ground entry's name; replaced tells whether the cache can
        // clear that name.
        QTest::newRow("link to a file elsewhere") << "link to file" << true;
        QTest::newRow("link to a file with a forged value") << "link to forged" << true;
        QTest::newRow("link to a FIFO") << "link to fifo" << true;
        QTest::newRow("link to a device") << "link to device" << true;
        QTest::newRow("dangling link") << "dangling link" << true;
        QTest::newRow("link to a folder") << "link to folder" << true;
        QTest::newRow("FIFO") << "fifo" << true;
        QTest::newRow("empty folder") << "empty folder" << true;
        // A folder with something inside cannot be cleared, so the name stays and later stores
        // cannot use it.
        QTest::newRow("folder with a file in it") << "full folder" << false;
    }
    void plantedEntries()
    {
        QFETCH(QString, kind);
        QFETCH(bool, replaced);
        TJshisCache cache(FBase->path(), Folder);
        // Storing a hazard entry first makes the folders down to the server's, so only the ground
        // part is created below.
        cache.Store(DefaultHazardModel(), Tokyo, "makes the folders");
        const QString entry = CacheDirectory() + u'/' + GroundEntry;
        QVERIFY(QDir().mkpath(QFileInfo(entry).path()));
        // A valid-looking answer in the victim folder; reading through the link would return it.
        const QByteArray forged = R"({"type":"FeatureCollection","features":[{"properties":{"ARV":"9.99"}}]})";
        if (kind == u"link to forged") {
            QFile file(FVictim->filePath("forged.geojson"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(forged);
            file.close();
            // The forged file is part of the victim now, so the snapshot cleanup() compares
            // against is taken again.
            FVictimBefore = Snapshot(FVictim->path());
        }
        // Link targets for the kinds that are links: files, a FIFO, a device, a missing name and a
        // whole folder outside the cache.
        const QHash<QString, QString> targets{{"link to file", FVictim->filePath("precious.txt")},
                                              {"link to forged", FVictim->filePath("forged.geojson")},
                                              {"link to fifo", FVictim->filePath("fifo")},
                                              {"link to device", "/dev/null"},
                                              {"dangling link", FVictim->filePath("new.txt")},
                                              {"link to folder", FVictim->path()}};
        if (targets.contains(kind))
            QVERIFY(QFile::link(targets[kind], entry));
        else if (kind == u"fifo")
            QCOMPARE(mkfifo(qPrintable(entry), 0600), 0);
        else
            QVERIFY(QDir().mkpath(kind == u"full folder" ? entry + "/inside" : entry));

        // Whatever was planted, a find returns nothing rather than content read through it.
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
        // The name is gone, or (a folder with something in it) left as it was.
        QCOMPARE(QFileInfo::exists(entry) || QFileInfo(entry).isSymLink(), !replaced);
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo),
                 replaced ? std::optional<QByteArray>("answer") : std::nullopt);
        QCOMPARE(QFileInfo(entry).isSymLink(), false);
        // The store must not have written to or replaced /dev/null through the link.
        struct stat device {};
        QCOMPARE(stat("/dev/null", &device), 0);
        QVERIFY(S_ISCHR(device.st_mode));
        // The planted name again, this time met by a store first.
        if (targets.contains(kind)) {
            // The entry written above is removed first so the link can take its name.
            QVERIFY(QFile::remove(entry));
            QVERIFY(QFile::link(targets[kind], entry));
            cache.Store(DefaultGroundModel(), Tokyo, "stored over the link");
            QCOMPARE(QFileInfo(entry).isSymLink(), false);
            QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("stored over the link"));
        }
    }

    // An entry the user may not read is asked again (unless the user is root, whom modes do
    // not stop) and replaced by the next store all the same.
    void unreadableEntry()
    {
        TJshisCache cache(FBase->path(), Folder);
        cache.Store(DefaultGroundModel(), Tokyo, "old");
        const QString entry = CacheDirectory() + u'/' + GroundEntry;
        // Mode 0 takes away the owner's read permission on the entry.
        QCOMPARE(chmod(qPrintable(entry), 0), 0);
        // Only root can still read it, so only then is the old entry found.
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo).has_value(), geteuid() == 0);
        cache.Store(DefaultGroundModel(), Tokyo, "new");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), QByteArray("new"));
        struct stat status {};
        QCOMPARE(stat(qPrintable(entry), &status), 0);
        // The replacing entry has mode 0600 again rather than the planted mode 0.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    // A cache folder that is not the program's own is refused whole: nothing read, written or
    // removed there, and why is said.
    void refusedFolders_data()
    {
        QTest::addColumn<QString>("plant");
        // Only the end of the message is compared; its start names the path.
        QTest::addColumn<QString>("refusal"); // its end
        QTest::newRow("the folder a link to another's") << "folder link"
                                                        << "jshis is a symbolic link or not a folder";
        QTest::newRow("its parent a link to another's") << "parent link"
                                                        << "Sondrava is a symbolic link or not a folder";
        QTest::newRow("the folder a file") << "folder file"
                                           << "jshis is a symbolic link or not a folder";
        QTest::newRow("the folder writable by its group") << "group writable"
                                                          << "jshis is writable by others than the user";
        QTest::newRow("the folder writable by others") << "others writable"
                                                       << "jshis is writable by others than the user";
        QTest::newRow("its parent writable by others") << "parent writable"
                                                       << "Sondrava is writable by others than the user";
        QTest::newRow("the folder owned by another user") << "other owner"
                                                          << "jshis is not owned by the user";
        QTest::newRow("its parent owned by another user") << "parent other owner"
                                                          << "Sondrava is not owned by the user";
    }
    void refusedFolders()
    {
        QFETCH(QString, plant);
        QFETCH(QString, refusal);
        // chown to another user needs root, so those rows are skipped otherwise.
        if (plant.contains(u"other owner") && geteuid() != 0)
            QSKIP("a folder of another user's needs chown, which only root may do");
        const QString parent = FBase->filePath("Sondrava");
        const QString folder = CacheDirectory();
        // Rows starting with "parent" plant at Sondrava, the others at jshis itself.
        const QString planted = plant.startsWith(u"parent") ? parent : folder;
        // Makes the folder the planted name sits in, but not the name itself.
        QVERIFY(QDir().mkpath(plant.startsWith(u"parent") ? FBase->path() : parent));
        if (plant.endsWith(u"link"))
            QVERIFY(QFile::link(FVictim->path(), planted));
        else if (plant == u"folder file")
            QVERIFY(QFile(planted).open(QIODevice::WriteOnly));
        else
            QVERIFY(QDir().mkpath(folder));
        // 0770 opens the folder to its group, 0707 to others.
        if (plant.endsWith(u"writable"))
            QCOMPARE(chmod(qPrintable(planted), plant.startsWith(u"group") ? 0770 : 0707), 0);
        // uid and gid 4321 stand for an owner other than the user.
        if (plant.endsWith(u"other owner"))
            QCOMPARE(chown(qPrintable(planted), 4321, 4321), 0);
        // The whole base, not only the victim, must stay as it is after the cache is built and
        // used.
        const QByteArray before = Snapshot(FBase->path());

        // A one-byte bound means any accepted store would need a clean-up, so a refused folder
        // must stop both.
        TJshisCache cache(FBase->path(), Folder, {std::chrono::hours(1), 1});
        QVERIFY2(cache.Refusal().endsWith(refusal), qPrintable(cache.Refusal()));
        // The message also contains the base path.
        QVERIFY(cache.Refusal().contains(FBase->path()));
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
        QCOMPARE(Snapshot(FBase->path()), before);
    }

    // A folder inside the cache that is a link or another's is never entered.
    void plantedFoldersInside_data()
    {
        // Each row is one level deeper; a link at any of them must not be followed.
        QTest::addColumn<QString>("inside"); // below the cache's folder
        QTest::newRow("format folder") << "format-1";
        QTest::newRow("server folder") << "format-1/https_www.j-shis.bosai.go.jp";
        QTest::newRow("API folder") << "format-1/https_www.j-shis.bosai.go.jp/sstrct";
    }
    void plantedFoldersInside()
    {
        QFETCH(QString, inside);
        // A four-block bound makes the ten stores below overflow it and start clean-ups.
        TJshisCache cache(FBase->path(), Folder, {std::chrono::hours(1), 4 * CacheBlockSize});
        QVERIFY(QDir().mkpath(QFileInfo(CacheDirectory() + u'/' + inside).path()));
        // Points at the victim, whose files are named as entries would be below it.
        QVERIFY(QFile::link(FVictim->path(), CacheDirectory() + u'/' + inside));
        // Clean-ups here would remove victim files if they followed the link; cleanup() would then
        // fail.
        for (int i = 0; i < 10; ++i)
            cache.Store(DefaultGroundModel(), QStringLiteral("53394611%1").arg(i, 2, 10, QChar(u'0')), "answer");
        QCOMPARE(cache.Find(DefaultGroundModel(), "5339461100"), std::nullopt);
        // And a folder of the right name but writable by others.
        QVERIFY(QFile::remove(CacheDirectory() + u'/' + inside));
        QVERIFY(QDir().mkpath(CacheDirectory() + u'/' + inside));
        // Mode 0777 makes the folder writable by others, so the cache must refuse to store or read
        // through it.
        QCOMPARE(chmod(qPrintable(CacheDirectory() + u'/' + inside), 0777), 0);
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
    }

    // The clean-up removes entries only: files of others in the folder, a newer version's
    // entries and names like entries outside their place stay, however full the cache.
    void foreignFilesStay()
    {
        // Files in the cache folder that are not entries: other names, another format's folder,
        // wrong names and hidden files in the entry folder, and an unknown API folder.
        const QStringList foreign{"README-mine.txt",
                                  ".hidden",
                                  "notes/todo.md",
                                  "5339461199.geojson",
                                  "format-2/https_www.j-shis.bosai.go.jp/sstrct/V4/5339461198.geojson",
                                  "format-1/https_www.j-shis.bosai.go.jp/sstrct/V4/notes.txt",
                                  "format-1/https_www.j-shis.bosai.go.jp/sstrct/V4/.5339461197.geojson",
                                  "format-1/https_www.j-shis.bosai.go.jp/other/V4/5339461196.geojson"};
        // Eight blocks, so the 30 stores below must evict entries many times.
        TJshisCache cache(FBase->path(), Folder, {std::chrono::hours(1), 8 * CacheBlockSize});
        for (const QString& name : foreign) {
            QVERIFY(QDir().mkpath(QFileInfo(CacheDirectory() + u'/' + name).path()));
            QFile file(CacheDirectory() + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 5000 bytes take two blocks each and are dated a year back, older than any entry;
            // they would go first if the clean-up counted them as entries.
            file.write(QByteArray(5000, 'f'));
            file.close();
            QVERIFY(Age(file.fileName(), 3600 * 24 * 365));
        }
        for (int i = 0; i < 30; ++i)
            cache.Store(DefaultGroundModel(), QStringLiteral("53394611%1").arg(i, 2, 10, QChar(u'0')), "answer");
        const QStringList files = FilesUnder(CacheDirectory());
        for (const QString& name : foreign)
            QVERIFY2(files.contains(name), qPrintable(name));
        // The last mesh code stored is kept, the first was evicted.
        QVERIFY(files.contains(Entries + "sstrct/V4/5339461129.geojson"));
        QVERIFY(!files.contains(Entries + "sstrct/V4/5339461100.geojson"));
        qsizetype entries = 0;
        for (const QString& file : files)
            entries += file.startsWith(Entries + "sstrct/V4/53394611") ? 1 : 0;
        // Ground entries never exceed the eight-block bound, one block each.
        QVERIFY2(entries <= 8, qPrintable(QString::number(entries)));
    }

    void unwritableDirectory()
    {
        // A regular file where the base should be, so no folders can be made below it.
        QFile blocker(FBase->filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        TJshisCache cache(FBase->filePath("file"), Folder);
        // The cache reports a refusal instead of failing later, and stores and finds then do
        // nothing.
        QVERIFY(!cache.Refusal().isEmpty());
        cache.Store(DefaultGroundModel(), Tokyo, "answer");
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
    }

    // The files never take more than the bound, counted in blocks; the entries written last stay.
    void boundedInSize()
    {
        constexpr qint64 BoundBlocks = 10;
        constexpr int Count = 40;
        // A bound of 10 blocks and a 30-day age, so age never evicts these entries and only the
        // size bound does.
        TJshisCache cache(FBase->path(), Folder, {std::chrono::hours(24 * 30), BoundBlocks * CacheBlockSize});
        for (int i = 0; i < Count; ++i) {
            const QString mesh = QStringLiteral("53394611%1").arg(i, 2, 10, QChar(u'0'));
            // 600 bytes fill a block as 4 KiB do; 4,097 bytes fill two.
            cache.Store(i % 2 ? DefaultGroundModel() : DefaultHazardModel(), mesh, QByteArray(i % 3 ? 600 : 4097, 'x'));
            // Dated in the order written, a minute apart, as a long run would date them.
            QVERIFY(Age(CacheDirectory() + u'/' + Entries + (i % 2 ? "sstrct/V4/" : "pshm/Y2024/AVR/TTL_MTTL/") + mesh
                            + ".geojson",
                        (Count - i) * 60));
            // The bound must hold after each store, not only at the end; a failure names i.
            QVERIFY2(BlocksUnder(CacheDirectory()) <= BoundBlocks, qPrintable(QString::number(i)));
        }
        const QStringList files = FilesUnder(CacheDirectory());
        // At least five entries remain under the bound, so clean-ups do not empty the cache.
        QVERIFY(files.size() >= 5);
        // The newest of each kind stay: ground 39 and hazard 38. Hazard 00, the oldest, is gone.
        QVERIFY(files.contains(Entries + "sstrct/V4/5339461139.geojson"));
        QVERIFY(files.contains(Entries + "pshm/Y2024/AVR/TTL_MTTL/5339461138.geojson"));
        QVERIFY(!files.contains(Entries + "pshm/Y2024/AVR/TTL_MTTL/5339461100.geojson"));
        // An entry larger than the room a clean-up makes is not kept.
        cache.Store(DefaultGroundModel(), Tokyo, QByteArray(8 * CacheBlockSize, 'x'));
        QCOMPARE(cache.Find(DefaultGroundModel(), Tokyo), std::nullopt);
    }

    // A reader beside a writer that keeps replacing an entry sees one whole entry or another,
    // never a part of one.
    void wholeOrAbsent()
    {
        // Large contents of two sizes make a torn read likely to be seen: a mix or a truncated
        // file equals neither.
        const QByteArray first(512 * 1024, 'a');
        const QByteArray second(256 * 1024, 'b');
        std::atomic<bool> done{false};
        // The writer uses its own cache object, as another process would, on the same folder.
        std::thread writer([&] {
            TJshisCache cache(FBase->path(), Folder);
            for (int i = 0; i < 200; ++i)
                cache.Store(DefaultGroundModel(), Tokyo, i % 2 ? second : first);
            done = true;
        });
        TJshisCache reader(FBase->path(), Folder);
        int seen = 0;
        bool whole = true;
        // The reader keeps polling until the writer has finished all 200 stores.
        while (!done) {
            if (const std::optional<QByteArray> entry = reader.Find(DefaultGroundModel(), Tokyo)) {
                ++seen;
                whole = whole && (*entry == first || *entry == second);
            }
        }
        writer.join();
        QVERIFY(whole);
        // At least one read must have succeeded, or the check above proves nothing.
        QVERIFY(seen > 0);
        // Only the entry itself is left, with no temporary file from the replacements.
        QCOMPARE(FilesUnder(CacheDirectory()), QStringList{GroundEntry});
    }

    void userBase_data()
    {
        // A null QByteArray stands for an unset variable, unlike an empty one.
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("base");
        QTest::newRow("absolute") << QByteArray("/somewhere/cache") << "/somewhere/cache";
        // XDG_CACHE_HOME is used only when absolute; otherwise the base falls back to .cache in
        // the home folder.
        QTest::newRow("relative: ignored") << QByteArray("cache") << QDir::homePath() + "/.cache";
        QTest::newRow("dot-relative: ignored") << QByteArray("./cache") << QDir::homePath() + "/.cache";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.cache";
    }
    void userBase()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, base);
        if (xdg.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", xdg);
        QCOMPARE(TJshisCache::UserBase(), base);
        // UserFolder is the same relative folder the tests pass as Folder.
        QCOMPARE(TJshisCache::UserFolder(), "Sondrava/jshis");
    }

private:
    // The folder the cache manages, below the current test's base.
    QString CacheDirectory() const { return FBase->filePath(Folder); }

    // Optional so init() can replace both folders for every test.
    std::optional<QTemporaryDir> FBase;
    std::optional<QTemporaryDir> FVictim;
    // The victim's snapshot that cleanup() requires; plantedEntries retakes it after adding the
    // forged file.
    QByteArray FVictimBefore;
};

QTEST_APPLESS_MAIN(TestJshisCache)
#include "tst_JshisCache.moc"
