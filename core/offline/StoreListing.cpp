/*
 * Lists, removes from and checks the offline store in a folder. Each entry point first goes
 * through ExistingStore, so a folder without a usable store gives an empty listing, a single
 * problem line or a TException. Figures per kind and model start from sondrava_coverage; row
 * counts come from each model's mesh table or the shared municipal layer, and file history comes
 * from sondrava_sources. Removal works inside ChangeStore on a copy of the store, and the check
 * compares each mesh block against the rows it was built from.
 */
#include "core/offline/StoreListing.h"

#include "core/base/Exception.h"
#include "core/offline/KeptTexts.h"
#include "core/offline/MeshBlock.h"
#include "core/offline/OfflineStore.h"
#include "core/offline/SqliteDatabase.h"
#include "core/offline/StoreFolder.h"
#include "core/offline/StoreImport.h"

#include <QFileInfo>
#include <QLocale>

#include <optional>

namespace {

// The C locale keeps the figures the same whatever the user's locale is.
QString Count(qint64 number)
{
    return QLocale::c().toString(number);
}

// The store to read, after the folder's and the file's checks; nothing when there is none.
std::optional<QString> ExistingStore(const QString& folder)
{
    const QString path = OfflineStorePath(folder);
    // Either check failing means there is no store to read, not an error; the caller decides what
    // that means.
    if (!CheckStoreFolder(folder, false) || !CheckStoreFile(path))
        return std::nullopt;
    return path;
}

bool TableExists(TSqliteDatabase& database, const QString& table)
{
    // A row comes back only for a table of exactly that name, so Step answers the question
    // directly.
    TSqliteStatement exists(database, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    exists.Bind(1, table);
    return exists.Step();
}

qint64 Scalar(TSqliteDatabase& database, const QString& sql)
{
    TSqliteStatement statement(database, sql);
    // Only the first column of the first row is read; a query that returns no row gives 0.
    return statement.Step() ? statement.Integer(0) : 0;
}

// Any kind other than ground or hazard, the municipal kind included, gives nothing, so callers
// must handle the municipal kind before calling this.
std::optional<TJshisModel> ModelOf(const QString& kind, const QString& model)
{
    if (kind == QLatin1String(GroundKind))
        return GroundModelOf(model);
    if (kind == QLatin1String(HazardKind))
        return HazardModelOf(model);
    return std::nullopt;
}

// "5339 5340 ... (180)" for a long list: the first and last few.
QString PartsText(const QList<qint64>& parts)
{
    QStringList texts;
    for (const qint64 part : parts)
        texts.append(QString::number(part));
    constexpr qsizetype Shown = 6;
    // Six or fewer parts are all shown; longer lists keep the first three and the last three, so
    // parts 1 to 8 give "1 2 3 ... 6 7 8".
    if (texts.size() > Shown)
        return QStringLiteral("%1 ... %2")
            .arg(texts.mid(0, Shown / 2).join(u' '), texts.mid(texts.size() - Shown / 2).join(u' '));
    return texts.join(u' ');
}

// Each first mesh's block must say what its rows say: answers are read from the block, and
// a program that changed the rows (a GIS editing the table) leaves the block as it was.
QStringList BlocksUnlikeRows(TSqliteDatabase& database)
{
    QStringList problems;
    // A store without the block table has nothing to compare.
    if (!HasMeshBlocks(database))
        return problems;
    TSqliteStatement blocks(database,
                            QStringLiteral("SELECT kind, model, part, sets, rows FROM %1 "
                                           "ORDER BY kind, model, part")
                                .arg(QLatin1String(MeshBlockTable)));
    while (blocks.Step()) {
        const QString kind = blocks.Text(0);
        const QString model = blocks.Text(1);
        const auto part = int(blocks.Integer(2));
        const std::optional<TJshisModel> jshis = ModelOf(kind, model);
        // A block whose kind and model name no known model, or whose table is gone, cannot be
        // rebuilt; it is reported and skipped.
        if (!jshis || !TableExists(database, MeshTable(*jshis))) {
            problems.append(QStringLiteral("%1 %2: first mesh %3 has a block but the model has no table")
                                .arg(kind, model)
                                .arg(part));
            continue;
        }
        // The shallow-structure API uses the ground block layout, and both blocks must use the
        // same layout to be compared.
        const bool ground = jshis->Api == TJshisApi::ShallowStructure;
        TMeshBlock stored(ground);
        TMeshBlock fromRows(ground);
        TKeptTexts texts;
        TSqliteStatement range(database, TMeshBlock::RangeQuery(*jshis));
        // The block is rebuilt from the rows of this first mesh in the same way an import builds
        // it.
        fromRows.Read(range, part, texts);
        // A stored block that cannot be decoded counts as differing; otherwise its set bytes and
        // its row bytes must both match exactly.
        if (!stored.FromBytes(blocks.Blob(3), blocks.Blob(4)) || stored.SetBytes() != fromRows.SetBytes()
            || stored.RowBytes() != fromRows.RowBytes())
            problems.append(QStringLiteral("%1 %2: first mesh %3: its block differs from its rows; import the "
                                           "model again")
                                .arg(kind, model)
                                .arg(part));
    }
    return problems;
}

} // namespace

QStringList ListStore(const QString& folder)
{
    const std::optional<QString> path = ExistingStore(folder);
    // No store gives an empty listing, not a failure.
    if (!path)
        return {};
    TSqliteDatabase database(*path, TSqliteDatabase::TMode::ReadOnly);
    // The format is checked before any table is read.
    CheckStoreFormat(database);
    QStringList lines{QStringLiteral("store: %1 (%2 bytes)").arg(*path, Count(QFileInfo(*path).size()))};
    TSqliteStatement models(
        database, QStringLiteral("SELECT kind, model, part FROM sondrava_coverage ORDER BY kind, model, part"));
    struct TModel {
        QString Kind, Model;
        QList<qint64> Parts;
    };
    QList<TModel> found;
    // This grouping relies on the ORDER BY: rows of one kind and model arrive together, so a new
    // entry starts only when either value changes. For example, ground V4 with parts 5339 and 5340
    // becomes one entry with two parts.
    while (models.Step()) {
        if (found.isEmpty() || found.last().Kind != models.Text(0) || found.last().Model != models.Text(1))
            found.append({models.Text(0), models.Text(1), {}});
        found.last().Parts.append(models.Integer(2));
    }
    for (const TModel& model : found) {
        // The municipal layer is shared, so its counts cover every edition in it: all features,
        // and municipalities as distinct codes.
        if (model.Kind == QLatin1String(MunicipalKind)) {
            const qint64 features = Scalar(
                database, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(MunicipalLayer)));
            const qint64 municipalities = Scalar(
                database, QStringLiteral("SELECT count(DISTINCT code) FROM %1").arg(QLatin1String(MunicipalLayer)));
            lines.append(QStringLiteral("%1 %2: %3 prefectures (%4); the layer holds %5 features, %6 municipalities")
                             .arg(model.Kind, model.Model, Count(model.Parts.size()), PartsText(model.Parts),
                                  Count(features), Count(municipalities)));
        } else {
            const std::optional<TJshisModel> jshis = ModelOf(model.Kind, model.Model);
            const QString table = jshis ? MeshTable(*jshis) : QString();
            // A model whose table is missing is listed with 0 rows rather than failing the
            // listing.
            const qint64 rows = jshis && TableExists(database, table)
                ? Scalar(database, QStringLiteral("SELECT count(*) FROM %1").arg(SqlIdentifier(table)))
                : 0;
            lines.append(
                QStringLiteral("%1 %2: %3 rows, %4 first meshes (%5)")
                    .arg(model.Kind, model.Model, Count(rows), Count(model.Parts.size()), PartsText(model.Parts)));
        }
        TSqliteStatement sources(database,
                                 QStringLiteral("SELECT file, size, sha256, file_date, imported, rows FROM "
                                                "sondrava_sources WHERE kind = ? AND model = ? ORDER BY id"));
        sources.Bind(1, model.Kind);
        sources.Bind(2, model.Model);
        // Source files are listed in the order they were recorded; a null file date is shown as
        // "(no date)".
        while (sources.Step()) {
            lines.append(QStringLiteral("  %1: %2 bytes, SHA-256 %3, dated %4, imported %5, %6 rows")
                             .arg(sources.Text(0), Count(sources.Integer(1)), sources.Text(2),
                                  sources.IsNull(3) ? QStringLiteral("(no date)") : sources.Text(3), sources.Text(4),
                                  Count(sources.Integer(5))));
        }
    }
    return lines;
}

void RemoveFromStore(const QString& folder, const QString& kind, const QString& model)
{
    // This check runs before ChangeStore, so a folder without a store fails with a message naming
    // the folder.
    if (!ExistingStore(folder))
        throw TException(QStringLiteral("%1: no offline store here").arg(folder));
    ChangeStore(folder, [&](const QString& copy) {
        TSqliteDatabase database(copy, TSqliteDatabase::TMode::ReadWrite);
        // All deletions share one transaction; the commit comes before the VACUUM because SQLite
        // cannot vacuum inside a transaction.
        database.Execute(QStringLiteral("BEGIN"));
        TSqliteStatement covered(database,
                                 QStringLiteral("SELECT part FROM sondrava_coverage WHERE kind = ? AND model = ?"));
        covered.Bind(1, kind);
        covered.Bind(2, model);
        QStringList parts;
        while (covered.Step())
            parts.append(QString::number(covered.Integer(0)));
        // The throw happens inside the change, before anything is deleted.
        if (parts.isEmpty())
            throw TException(
                QStringLiteral("the store holds no %1 %2 (data list shows what it holds)").arg(kind, model));
        if (kind == QLatin1String(MunicipalKind)) {
            QStringList prefixes;
            for (const QString& part : parts)
                prefixes.append(QStringLiteral("'%1'").arg(part.toInt(), 2, 10, QLatin1Char('0')));
            database.Execute(QStringLiteral("DELETE FROM %1 WHERE substr(code, 1, 2) IN (%2)")
                                 .arg(QLatin1String(MunicipalLayer), prefixes.join(u',')));
        } else {
            const std::optional<TJshisModel> jshis = ModelOf(kind, model);
            const QString table = MeshTable(*jshis);
            // The model's table is dropped, and its gpkg_contents row is removed so that the
            // GeoPackage no longer lists it.
            database.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlIdentifier(table)));
            TSqliteStatement contents(database, QStringLiteral("DELETE FROM gpkg_contents WHERE table_name = ?"));
            contents.Bind(1, table);
            contents.Run();
        }
        // The coverage, source and block records for this kind and model are cleared in both
        // branches.
        for (const QString& sql :
             {QStringLiteral("DELETE FROM sondrava_coverage WHERE kind = ? AND model = ?"),
              QStringLiteral("DELETE FROM sondrava_sources WHERE kind = ? AND model = ?"),
              QStringLiteral("DELETE FROM %1 WHERE kind = ? AND model = ?").arg(QLatin1String(MeshBlockTable))}) {
            TSqliteStatement remove(database, sql);
            remove.Bind(1, kind);
            remove.Bind(2, model);
            remove.Run();
        }
        database.Execute(QStringLiteral("COMMIT"));
        // The VACUUM shrinks the copy so the removed data no longer takes up space.
        database.Execute(QStringLiteral("VACUUM"));
    });
}

QStringList CheckStore(const QString& folder)
{
    const std::optional<QString> path = ExistingStore(folder);
    if (!path)
        return {QStringLiteral("%1: no offline store here").arg(folder)};
    QStringList problems;
    TSqliteDatabase database(*path, TSqliteDatabase::TMode::ReadOnly);
    try {
        CheckStoreFormat(database);
    } catch (const TException& failure) {
        // A store of the wrong format gets no further checks.
        return {failure.Message()};
    }
    {
        TSqliteStatement integrity(database, QStringLiteral("PRAGMA integrity_check"));
        while (integrity.Step()) {
            // The integrity check returns the single row "ok" when it finds nothing; otherwise
            // each row describes one problem.
            if (integrity.Text(0) != u"ok")
                problems.append(QStringLiteral("integrity: %1").arg(integrity.Text(0)));
        }
    }
    TSqliteStatement models(database, QStringLiteral("SELECT DISTINCT kind, model FROM sondrava_coverage"));
    while (models.Step()) {
        const QString kind = models.Text(0);
        const QString model = models.Text(1);
        if (kind == QLatin1String(MunicipalKind)) {
            const QString rtree = QStringLiteral("rtree_%1_geom").arg(QLatin1String(MunicipalLayer));
            // Both the layer and its R-tree must exist before their counts can be compared.
            if (!TableExists(database, QLatin1String(MunicipalLayer)) || !TableExists(database, rtree)) {
                problems.append(QStringLiteral("%1 %2: the layer or its spatial index is missing").arg(kind, model));
                continue;
            }
            // Only features that have a geometry are counted, and this count is set against the
            // number of rows in the spatial index.
            const qint64 features = Scalar(
                database,
                QStringLiteral("SELECT count(*) FROM %1 WHERE geom IS NOT NULL").arg(QLatin1String(MunicipalLayer)));
            const qint64 indexed = Scalar(database, QStringLiteral("SELECT count(*) FROM %1").arg(rtree));
            if (features != indexed)
                problems.append(QStringLiteral("%1 %2: %3 features but %4 in the spatial index")
                                    .arg(kind, model, Count(features), Count(indexed)));
            continue;
        }
        const std::optional<TJshisModel> jshis = ModelOf(kind, model);
        // Every other kind needs its model's mesh table.
        if (!jshis || !TableExists(database, MeshTable(*jshis)))
            problems.append(QStringLiteral("%1 %2: imported, but its table is missing").arg(kind, model));
    }
    // The block check covers all models at once and runs last.
    problems.append(BlocksUnlikeRows(database));
    return problems;
}
