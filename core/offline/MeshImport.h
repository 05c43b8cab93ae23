#pragma once

#include "core/jshis/JshisApi.h"
#include "core/offline/MeshCsv.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TArchiveStream;
class TSqliteDatabase;
class TSqliteStatement;

// What one model got from the files of one import.
struct TMeshImportCount {
    TMeshKind Kind = TMeshKind::Ground;
    qint64 Rows = 0;        // rows kept
    qint64 SeaOrNoData = 0; // rows left out: JCODE 0, or no value at all
    QSet<int> FirstMeshes;  // covered by this import
};

// What one file gave: the model and its figures, for the file's provenance.
struct TMeshFileResult {
    TJshisModel Model;
    qint64 Rows = 0;
    QSet<int> FirstMeshes;
    QString FileDate;    // from its "# DATE =" line, when it has one
    QStringList Skipped; // the entries that are no mesh file (a readme beside the CSV), and why
};

// Imports J-SHIS mesh files into the store's tables. The files of one import add up; a
// first mesh of a model that an earlier import covered is replaced as a whole by this
// import's rows. Every fault throws TException naming the file, the entry and the line.
class TMeshImport {
public:
    explicit TMeshImport(TSqliteDatabase& database);
    ~TMeshImport();

    // Every CSV entry of the stream; progress is called every few thousand rows. An entry that
    // is no mesh file is skipped (TMeshFileResult::Skipped); a file without any is a failure.
    TMeshFileResult ImportFile(TArchiveStream& stream, const QString& fileName,
                               const std::function<void(qint64 rows)>& progress);

    // Writes what was covered (sondrava_coverage) and the blocks of the first meshes written.
    void Finish();

    const QMap<QString, TMeshImportCount>& Counts() const { return FCounts; } // by "kind model"

private:
    struct TTable;
    TTable& TableFor(const TJshisModel& model, TMeshKind kind);

    TSqliteDatabase& FDatabase;
    QHash<QString, std::shared_ptr<TTable>> FTables;
    QMap<QString, TMeshImportCount> FCounts;
};

// The model a mesh file is of, from its name (Z-V4-..., P-Y2024-MAP-AVR-TTL_MTTL...) or, for
// a ground file whose name does not say, from its columns (AVS_EB: V4, else V3). Nothing
// for a hazard file whose name does not say.
std::optional<TJshisModel> MeshModelOf(const QString& fileName, const QString& entryName, const TMeshColumns& columns);
