/*
 * Loads the J-SHIS mesh CSV entries of an archive stream into one SQLite table per model, then
 * records coverage and a block for each first mesh. ImportFile can be called for several files.
 * TableFor makes one TTable per model, and each TTable holds the prepared INSERT and DELETE and
 * the set of first meshes already emptied. So the first row of a first mesh deletes that mesh's
 * older rows, and the later rows of that mesh, from any file of the same import, add up. Finish
 * has to come after the last ImportFile, because it builds each block from the rows as stored at
 * that point.
 */
#include "core/offline/MeshImport.h"

#include "core/base/Exception.h"
#include "core/offline/ArchiveStream.h"
#include "core/offline/KeptTexts.h"
#include "core/offline/MeshBlock.h"
#include "core/offline/OfflineStore.h"
#include "core/offline/SqliteDatabase.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

QString KindName(TMeshKind kind)
{
    return QLatin1String(kind == TMeshKind::Ground ? GroundKind : HazardKind);
}

std::optional<TJshisModel> ModelInName(const QString& name, TMeshKind kind)
{
    // Only the base name is matched, so the folder path of an entry inside the archive does not
    // hide the model.
    const QString base = QFileInfo(name).fileName();
    if (kind == TMeshKind::Ground) {
        static const QRegularExpression Ground(QStringLiteral("^Z-(V[0-9]+)-"));
        const QRegularExpressionMatch match = Ground.match(base);
        return match.hasMatch() ? GroundModelOf(match.captured(1)) : std::nullopt;
    }
    // Example: "P-Y2024-MAP-AVR-TTL_MTTL.csv" gives "Y2024/AVR/TTL_MTTL"; an optional dash and
    // four digits before the dot are matched separately and left out of the path.
    static const QRegularExpression Hazard(QStringLiteral("^P-(Y[0-9]{4})-MAP-(AVR|MAX)-([A-Z0-9_]+?)(-[0-9]{4})?\\."));
    const QRegularExpressionMatch match = Hazard.match(base);
    if (!match.hasMatch())
        return std::nullopt;
    return HazardModelOf(QStringLiteral("%1/%2/%3").arg(match.captured(1), match.captured(2), match.captured(3)));
}

} // namespace

std::optional<TJshisModel> MeshModelOf(const QString& fileName, const QString& entryName, const TMeshColumns& columns)
{
    // The entry name is tried first, so a model in the entry's own name wins over one in the
    // archive's name.
    for (const QString& name : {entryName, fileName}) {
        if (const std::optional<TJshisModel> model = ModelInName(name, columns.Kind))
            return model;
    }
    // A ground file with no model in either name falls back on its columns; a hazard file has no
    // such fallback.
    if (columns.Kind == TMeshKind::Ground)
        return GroundModelOf(columns.HasV4Columns ? u"V4" : u"V3");
    return std::nullopt;
}

struct TMeshImport::TTable {
    // name arrives already quoted by SqlIdentifier and is pasted into the SQL; both statements are
    // prepared once and rebound for every row.
    TTable(TSqliteDatabase& database, const QString& name, const TJshisModel& model, TMeshKind kind)
        : Model(model)
        , Kind(kind)
        , Insert(database,
                 kind == TMeshKind::Ground
                     ? QStringLiteral("INSERT INTO %1 (code, jcode, avs, arv) VALUES (?, ?, ?, ?)").arg(name)
                     : QStringLiteral("INSERT INTO %1 (code, t30_i45_ps, t30_i50_ps, t30_i55_ps, "
                                      "t30_i60_ps) VALUES (?, ?, ?, ?, ?)")
                           .arg(name))
        , ClearFirstMesh(database, QStringLiteral("DELETE FROM %1 WHERE code BETWEEN ? AND ?").arg(name))
    {
    }
    TJshisModel Model;
    TMeshKind Kind;
    TSqliteStatement Insert;
    TSqliteStatement ClearFirstMesh;
    // Kept for the whole import, not per file, so the rows of several files for one first mesh add
    // up instead of each file wiping the last.
    QSet<int> Cleared; // first meshes this import has emptied for its own rows
};

TMeshImport::TMeshImport(TSqliteDatabase& database) : FDatabase(database)
{
}

TMeshImport::~TMeshImport() = default;

TMeshImport::TTable& TMeshImport::TableFor(const TJshisModel& model, TMeshKind kind)
{
    const QString name = MeshTable(model);
    if (const auto found = FTables.constFind(name); found != FTables.cend())
        return **found;
    const QString quoted = SqlIdentifier(name);
    FDatabase.Execute(
        kind == TMeshKind::Ground
            ? QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (code INTEGER PRIMARY KEY, jcode INTEGER NOT NULL, "
                             "avs TEXT, arv TEXT)")
                  .arg(quoted)
            : QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (code INTEGER PRIMARY KEY, t30_i45_ps TEXT, "
                             "t30_i50_ps TEXT, t30_i55_ps TEXT, t30_i60_ps TEXT)")
                  .arg(quoted));
    FDatabase.Execute(QStringLiteral("INSERT OR IGNORE INTO gpkg_contents (table_name, data_type, identifier, "
                                     "description) VALUES ('%1', 'attributes', '%1', 'J-SHIS %2/%3 by 250 m mesh')")
                          .arg(name, JshisApiName(model.Api), model.Path));
    // A shared_ptr keeps the TTable at one address when the QHash grows, because ImportFile holds
    // a raw pointer to it across rows.
    auto table = std::make_shared<TTable>(FDatabase, quoted, model, kind);
    FTables.insert(name, table);
    return *table;
}

TMeshFileResult TMeshImport::ImportFile(TArchiveStream& stream, const QString& fileName,
                                        const std::function<void(qint64 rows)>& progress)
{
    TMeshFileResult result;
    bool anyEntry = false;
    while (stream.NextEntry()) {
        const QString entry = stream.EntryName();
        std::optional<TMeshColumns> columns;
        std::optional<TJshisModel> model;
        TTable* table = nullptr;
        TMeshImportCount* count = nullptr;
        QByteArray line;
        qint64 number = 0;
        bool rowBeforeColumns = false; // the entry is skipped at its first row
        const auto fail = [&](const QString& why) {
            throw TException(QStringLiteral("%1: %2 line %3: %4").arg(fileName, entry).arg(number).arg(why));
        };
        while (stream.NextLine(line)) {
            ++number;
            if (line.startsWith('#')) {
                // A DATE line counts wherever it stands among the comments, even after the column
                // line; a later one overwrites an earlier one.
                if (const std::optional<QString> date = MeshFileDate(line))
                    result.FileDate = *date;
                if (columns)
                    continue;
                try {
                    columns = MeshColumnsOf(line);
                } catch (const TException& failure) {
                    fail(failure.Message());
                }
                if (!columns)
                    continue;
                model = MeshModelOf(fileName, entry, *columns);
                if (!model)
                    fail(QStringLiteral("a hazard file whose name does not tell its model "
                                        "(P-YEAR-MAP-CASE-EARTHQUAKES, as J-SHIS names it)"));
                // Compared only once rows have been kept, so an earlier entry with a column line
                // but no rows does not fix the model.
                if (result.Rows > 0 && !(result.Model == *model))
                    fail(QStringLiteral("the file holds more than one model"));
                result.Model = *model;
                table = &TableFor(*model, columns->Kind);
                // The key is the kind's name, a space and the model's path; Finish gets the path
                // back with section(' ', 1).
                count = &FCounts[KindName(columns->Kind) + u' ' + model->Path];
                count->Kind = columns->Kind;
                continue;
            }
            if (line.trimmed().isEmpty())
                continue;
            if (!columns) {
                result.Skipped.append(QStringLiteral("%1 line %2: not a J-SHIS mesh file: no column line (# CODE, "
                                                     "...) before the first row")
                                          .arg(entry)
                                          .arg(number));
                // Abandons the rest of the entry; the flag stops the end-of-entry check from
                // logging it a second time.
                rowBeforeColumns = true;
                break;
            }
            TMeshRow row;
            try {
                row = ReadMeshRow(line, *columns);
            } catch (const TException& failure) {
                fail(failure.Message());
            }
            // Example: code 5339452211 gives first mesh 5339, so the delete below covers
            // 5339000000 to 5339999999.
            const int firstMesh = FirstMeshOf(row.Code);
            // Runs once per first mesh per table in the whole import, before that mesh's first
            // insert, so older rows go and this import's own rows stay.
            if (!table->Cleared.contains(firstMesh)) {
                table->ClearFirstMesh.Bind(1, std::int64_t(firstMesh) * 1000000);
                table->ClearFirstMesh.Bind(2, std::int64_t(firstMesh) * 1000000 + 999999);
                table->ClearFirstMesh.Run();
                table->Cleared.insert(firstMesh);
            }
            // An empty row still clears its first mesh and marks it covered, so a first mesh that
            // is all sea ends up with no rows but counts as covered.
            count->FirstMeshes.insert(firstMesh);
            result.FirstMeshes.insert(firstMesh);
            if (row.Empty) {
                ++count->SeaOrNoData;
                continue;
            }
            TSqliteStatement& insert = table->Insert;
            insert.Bind(1, row.Code);
            if (columns->Kind == TMeshKind::Ground) {
                insert.Bind(2, std::int64_t(row.Landform));
                insert.Bind(3, row.Velocity);
                insert.Bind(4, row.Amplification);
            } else {
                for (int p = 0; p < 4; ++p)
                    insert.Bind(p + 2, row.Probabilities[size_t(p)]);
            }
            // The statement is reset first so it can be bound and run again. A constraint failure
            // here comes from the code primary key, that is, a code seen twice.
            try {
                insert.Run();
            } catch (const TException&) {
                insert.Reset();
                if (FDatabase.LastWasConstraint())
                    fail(QStringLiteral("mesh %1 appears twice").arg(row.Code));
                throw;
            }
            ++count->Rows;
            ++result.Rows;
            if (result.Rows % 16384 == 0 && progress)
                progress(result.Rows);
        }
        if (!columns) {
            if (!rowBeforeColumns)
                result.Skipped.append(
                    QStringLiteral("%1: not a J-SHIS mesh file (no column line # CODE, ...)").arg(entry));
            continue;
        }
        // An entry counts once it has a column line, even if it holds no rows.
        anyEntry = true;
    }
    if (!anyEntry)
        throw TException(result.Skipped.isEmpty() ? QStringLiteral("%1: empty: no J-SHIS mesh file in it").arg(fileName)
                                                  : QStringLiteral("%1: no J-SHIS mesh file in it: %2")
                                                        .arg(fileName, result.Skipped.join(QStringLiteral("; "))));
    return result;
}

void TMeshImport::Finish()
{
    // OR IGNORE turns a first mesh already recorded as covered into a no-op.
    TSqliteStatement cover(FDatabase, QStringLiteral("INSERT OR IGNORE INTO sondrava_coverage VALUES (?, ?, ?)"));
    for (auto count = FCounts.cbegin(); count != FCounts.cend(); ++count) {
        const QString model = count.key().section(u' ', 1);
        for (const int firstMesh : count->FirstMeshes) {
            cover.Bind(1, KindName(count->Kind));
            cover.Bind(2, model);
            cover.Bind(3, std::int64_t(firstMesh));
            cover.Run();
        }
    }
    // Each first mesh this import wrote gets its block, read back from its rows. A block with
    // a text that is no short decimal is not kept: the model is read row by row there.
    TSqliteStatement keep(FDatabase,
                          QStringLiteral("INSERT OR REPLACE INTO %1 (kind, model, part, sets, rows) "
                                         "VALUES (?, ?, ?, ?, ?)")
                              .arg(QLatin1String(MeshBlockTable)));
    TSqliteStatement drop(
        FDatabase,
        QStringLiteral("DELETE FROM %1 WHERE kind = ? AND model = ? AND part = ?").arg(QLatin1String(MeshBlockTable)));
    // Only the tables this import touched are visited, and only the first meshes it cleared, so
    // the blocks of other first meshes are left as they were.
    for (const std::shared_ptr<TTable>& table : std::as_const(FTables)) {
        TSqliteStatement range(FDatabase, TMeshBlock::RangeQuery(table->Model));
        TKeptTexts texts;
        TMeshBlock block(table->Kind == TMeshKind::Ground);
        for (const int firstMesh : std::as_const(table->Cleared)) {
            block.Read(range, firstMesh, texts);
            const bool kept = block.HoldsDecimalsOnly();
            // A block that is not kept is deleted rather than left in place, so a block from an
            // earlier import never outlives the rows this import replaced.
            TSqliteStatement& write = kept ? keep : drop;
            write.Bind(1, KindName(table->Kind));
            write.Bind(2, table->Model.Path);
            write.Bind(3, std::int64_t(firstMesh));
            if (kept) {
                write.BindBlob(4, block.SetBytes());
                write.BindBlob(5, block.RowBytes());
            }
            write.Run();
        }
    }
}
