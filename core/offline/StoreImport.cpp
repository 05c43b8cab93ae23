/*
 * Imports J-SHIS mesh files and N03 municipal-area files into the offline store by way of a copy.
 * ChangeStore serializes changes with a lock file, clears copies left by ended processes, checks
 * the existing store's format, and runs the given change on a fresh copy that replaces the store
 * only when the change succeeds. ImportIntoStore sorts each file into mesh or areas by its
 * content, loads all mesh files in one transaction, then the area files through ImportN03,
 * reporting progress as bytes against the files' total size. Last, WriteProvenance records the
 * files and the prefectures covered, in its own transaction on the copy.
 */
#include "core/offline/StoreImport.h"

#include "core/area/MunicipalityAreas.h"
#include "core/base/Exception.h"
#include "core/offline/ArchiveStream.h"
#include "core/offline/MeshImport.h"
#include "core/offline/N03Import.h"
#include "core/offline/OfflineStore.h"
#include "core/offline/SqliteDatabase.h"
#include "core/offline/StoreFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// One file to import; Size is both its share of the progress total and the size recorded.
struct TSource {
    QString Path;
    QString Name;
    qint64 Size = 0;
    bool Areas = false; // N03, else J-SHIS mesh
};

// The provenance of one file.
struct TProvenance {
    // Kind and Model fill the columns of sondrava_sources of the same names; Parts holds the
    // covered part numbers, sorted and joined by spaces.
    QString Kind;
    QString Model;
    QString FileDate;
    qint64 Rows = 0;
    QString Parts;
};

QString Sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TException(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the whole file through the hash; false means a read failed partway.
    if (!hash.addData(&file))
        throw TException(QStringLiteral("%1: cannot be read").arg(path));
    return QString::fromLatin1(hash.result().toHex());
}

QString Count(qint64 number)
{
    // The C locale keeps the summary's figures the same whatever the user's locale.
    return QLocale::c().toString(number);
}

template <typename Set>
QString Parts(const Set& parts)
{
    // For example {13, 1, 27} gives "1 13 27", the form sondrava_sources keeps in parts.
    QList<int> sorted(parts.cbegin(), parts.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (const int part : sorted)
        texts.append(QString::number(part));
    return texts.join(u' ');
}

TSource SourceOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw TException(QStringLiteral("%1: no such file").arg(path));
    if (!info.isFile())
        throw TException(QStringLiteral("%1: not a regular file").arg(path));
    // An empty file is refused here, before the lock is taken or the store copied.
    if (info.size() == 0)
        throw TException(QStringLiteral("%1: empty file").arg(path));
    TSource source{info.absoluteFilePath(), info.fileName(), info.size(), false};
    // Told apart by content: a J-SHIS file is text whose first line is a comment; a layer
    // that GDAL reads (also inside an archive) is the areas' candidate.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TException(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // The one-byte peek leaves the file position unmoved; a file starting with '#' is taken as
    // mesh data without asking GDAL, and a file that GDAL reads no layer from is kept as a mesh
    // source too.
    if (!file.peek(1).startsWith('#'))
        source.Areas = HoldsVectorLayer(source.Path);
    return source;
}

// The files whose every part (first mesh, prefecture) this import replaced no longer stand
// behind anything in the store.
void ForgetReplacedSources(TSqliteDatabase& database, const QList<TProvenance>& provenance)
{
    TSqliteStatement sources(database, QStringLiteral("SELECT id, kind, model, parts FROM sondrava_sources"));
    QList<qint64> replaced;
    // Rows to delete are gathered first and deleted once the SELECT is done, so the table does not
    // change under the running statement.
    while (sources.Step()) {
        const QStringList parts = sources.Text(3).split(u' ', Qt::SkipEmptyParts);
        const bool municipal = sources.Text(1) == QLatin1String(MunicipalKind);
        QSet<QString> newParts;
        for (const TProvenance& imported : provenance) {
            // Municipal rows match any import of areas whatever its edition; other kinds match
            // only the same model.
            if (imported.Kind == sources.Text(1) && (municipal || imported.Model == sources.Text(2))) {
                for (const QString& part : imported.Parts.split(u' ', Qt::SkipEmptyParts))
                    newParts.insert(part);
            }
        }
        // A row goes when all of its old parts are among the new ones: old "5339 5340" with new
        // "5339 5340 5440" goes, with new "5339" alone it stays. With no new parts of its kind and
        // model nothing goes.
        bool all = !newParts.isEmpty();
        for (const QString& part : parts)
            all = all && newParts.contains(part);
        if (all)
            replaced.append(sources.Integer(0));
    }
    TSqliteStatement remove(database, QStringLiteral("DELETE FROM sondrava_sources WHERE id = ?"));
    for (const qint64 id : replaced) {
        remove.Bind(1, id);
        remove.Run();
    }
}

void WriteProvenance(const QString& copy, const QList<TSource>& sources, const QList<TProvenance>& provenance,
                     const QList<TN03FileResult>& areas)
{
    TSqliteDatabase database(copy, TSqliteDatabase::TMode::ReadWrite);
    database.Execute(QStringLiteral("BEGIN"));
    // Runs before the inserts, so the rows this import adds are never taken for replaced ones.
    ForgetReplacedSources(database, provenance);
    TSqliteStatement insert(database,
                            QStringLiteral("INSERT INTO sondrava_sources (kind, model, file, size, sha256, "
                                           "file_date, imported, rows, parts) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // provenance[i] belongs to sources[i]; ImportIntoStore fills each slot in one of its two
    // loops.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        insert.Bind(1, provenance[i].Kind);
        insert.Bind(2, provenance[i].Model);
        insert.Bind(3, sources[i].Name);
        insert.Bind(4, sources[i].Size);
        insert.Bind(5, Sha256(sources[i].Path));
        // An empty date becomes a null QString, which Bind writes as NULL.
        insert.Bind(6, provenance[i].FileDate.isEmpty() ? QString() : provenance[i].FileDate);
        insert.Bind(7, now);
        insert.Bind(8, provenance[i].Rows);
        insert.Bind(9, provenance[i].Parts);
        insert.Run();
    }
    // A prefecture's areas come from the file imported last; so does its coverage.
    TSqliteStatement uncover(database, QStringLiteral("DELETE FROM sondrava_coverage WHERE kind = ? AND part = ?"));
    TSqliteStatement cover(database, QStringLiteral("INSERT OR IGNORE INTO sondrava_coverage VALUES (?, ?, ?)"));
    // For each prefecture, the municipal coverage rows of every edition are deleted before this
    // edition's row is added, so a later file covering the same prefecture takes it over.
    for (const TN03FileResult& area : areas) {
        for (const int prefecture : area.Prefectures) {
            uncover.Bind(1, QString::fromLatin1(MunicipalKind));
            uncover.Bind(2, std::int64_t(prefecture));
            uncover.Run();
            cover.Bind(1, QString::fromLatin1(MunicipalKind));
            cover.Bind(2, area.Edition);
            cover.Bind(3, std::int64_t(prefecture));
            cover.Run();
        }
    }
    database.Execute(QStringLiteral("COMMIT"));
}

// The copies of changes that ended without a word (the process killed, the machine off): each
// is as large as the store. With the lock held, none of them is a change under way.
void RemoveLeftCopies(const QString& folder)
{
    // Matches names such as .import-a1B2c3.gpkg and the -journal, -wal and -shm files SQLite keeps
    // beside them; escape makes the dots literal while the six X stay to be replaced.
    static const QRegularExpression Copy(u'^'
                                         + QRegularExpression::escape(QLatin1String(ImportCopyPattern))
                                               .replace(QStringLiteral("XXXXXX"), QStringLiteral("[A-Za-z0-9]{6}"))
                                         + QStringLiteral("(-journal|-wal|-shm)?$"));
    const QDir directory(folder);
    // Hidden is needed because every copy's name starts with a dot.
    for (const QString& name : directory.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (Copy.match(name).hasMatch())
            QFile::remove(directory.filePath(name)); // a link goes, never what it points to
    }
}

} // namespace

void ChangeStore(const QString& folder, const std::function<void(const QString& copyPath)>& change)
{
    // Creates the folder when missing; a folder that fails its checks stops the change before the
    // lock file is made in it.
    CheckStoreFolder(folder, true);
    // One change at a time: two would each put their own copy in the store's place, and the
    // first one's data would be lost without a word.
    QLockFile lock(folder + QStringLiteral("/.lock"));
    lock.setStaleLockTime(0);
    // Fails at once rather than waiting for the other change to end.
    if (!lock.tryLock(0))
        throw TException(
            QStringLiteral("%1: another import or removal is changing the store; try again when it is done")
                .arg(folder));
    // Only after the lock: otherwise the copy of a change under way would be deleted under it.
    RemoveLeftCopies(folder);
    const QString store = OfflineStorePath(folder);
    // A foreign or newer store is refused before any copy is made; with no store the check is
    // skipped.
    if (CheckStoreFile(store)) {
        TSqliteDatabase database(store, TSqliteDatabase::TMode::ReadOnly);
        CheckStoreFormat(database);
    }
    const QString copy = CreateImportCopy(folder, store);
    try {
        // With no store the copy is empty, and PrepareStore makes it a new store; otherwise it
        // only adds the block table and raises the format.
        PrepareStore(copy);
        change(copy);
        // Reached only when change returned; a throw from PrepareStore, from change or from the
        // replacement discards the copy.
        ReplaceStoreFile(copy, store);
    } catch (...) {
        DiscardImportCopy(copy);
        throw;
    }
}

QStringList ImportIntoStore(const QString& folder, const QStringList& files, const TImportProgress& progress)
{
    QList<TSource> sources;
    qint64 total = 0;
    // Every file is checked and classified before the store is touched, so a bad path fails with
    // no copy made.
    for (const QString& file : files) {
        sources.append(SourceOf(file));
        total += sources.last().Size;
    }
    QStringList summary;
    ChangeStore(folder, [&](const QString& copy) {
        QList<TProvenance> provenance(sources.size());
        QList<TN03FileResult> areas;
        qint64 done = 0;
        qint64 rows = 0;
        QStringList skipped; // entries of mesh files that are no mesh file
        {
            TSqliteDatabase database(copy, TSqliteDatabase::TMode::ReadWrite);
            // The copy is thrown away whole on any failure: it needs no journal of its own.
            database.Execute(QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                                            "PRAGMA cache_size = -65536; BEGIN"));
            TMeshImport meshes(database);
            for (qsizetype i = 0; i < sources.size(); ++i) {
                if (sources[i].Areas)
                    continue;
                TArchiveStream stream(sources[i].Path);
                const qint64 before = rows;
                // Progress counts the bytes of earlier files plus the compressed bytes read so far
                // from this one: 300 bytes done before it and 40 read gives 340.
                const TMeshFileResult result = meshes.ImportFile(stream, sources[i].Name, [&](qint64 fileRows) {
                    if (progress)
                        progress(done + stream.CompressedRead(), total, before + fileRows);
                });
                rows += result.Rows;
                done += sources[i].Size;
                for (const QString& entry : result.Skipped)
                    skipped.append(QStringLiteral("%1: skipped %2").arg(sources[i].Name, entry));
                const bool ground = result.Model.Api == TJshisApi::ShallowStructure;
                provenance[i] = {QLatin1String(ground ? GroundKind : HazardKind), result.Model.Path, result.FileDate,
                                 result.Rows, Parts(result.FirstMeshes)};
            }
            // Finish runs inside the transaction, so whatever it writes is committed together with
            // the rows.
            meshes.Finish();
            database.Execute(QStringLiteral("COMMIT"));
            for (auto count = meshes.Counts().cbegin(); count != meshes.Counts().cend(); ++count) {
                QString line = QStringLiteral("%1: %2 rows, %3 first meshes")
                                   .arg(count.key(), Count(count->Rows), Count(count->FirstMeshes.size()));
                if (count->SeaOrNoData > 0)
                    line += QStringLiteral("; skipped %1 rows of sea or no data (JCODE 0 or no value)")
                                .arg(Count(count->SeaOrNoData));
                summary.append(line);
            }
            summary.append(skipped);
        }
        // The block above closed the mesh connection, so ImportN03 does not meet its open
        // transaction on the copy.
        const TMunicipalityAreas municipalities;
        for (qsizetype i = 0; i < sources.size(); ++i) {
            if (!sources[i].Areas)
                continue;
            const qint64 before = rows;
            const TN03FileResult result = ImportN03(copy, sources[i].Path, sources[i].Name, municipalities,
                                                    [&](qint64 features) {
                                                        // Within an area file only the feature count moves;
                                                        // its bytes are added once the file is done.
                                                        if (progress)
                                                            progress(done, total, before + features);
                                                    });
            rows += result.Features;
            done += sources[i].Size;
            // For areas the edition stands both as the model and as the file date.
            provenance[i] = {QLatin1String(MunicipalKind), result.Edition, result.Edition, result.Features,
                             Parts(result.Prefectures)};
            areas.append(result);
            QString line = QStringLiteral("%1 %2: %3 features, %4 municipalities, %5 prefectures")
                               .arg(QLatin1String(MunicipalKind), result.Edition, Count(result.Features),
                                    Count(result.Municipalities.size()), Count(result.Prefectures.size()));
            if (result.Undecided > 0)
                line += QStringLiteral("; skipped %1 features without a municipal code (所属未定地)")
                            .arg(Count(result.Undecided));
            summary.append(line);
        }
        // A final call reports every byte done, even where the compressed bytes read fell short of
        // a file's size.
        if (progress)
            progress(total, total, rows);
        // Runs after all data is in the copy, on a connection of its own.
        WriteProvenance(copy, sources, provenance, areas);
    });
    return summary;
}
