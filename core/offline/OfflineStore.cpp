#include "core/offline/OfflineStore.h"

#include "core/base/Exception.h"
#include "core/offline/GdalLibrary.h"
#include "core/offline/SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gdal.h>

#include <optional>

namespace {

// The store's own format; a store of a higher number is read by a newer Sondrava only.
// 2: blocks beside the mesh rows, which a version that does not write them must not change.
constexpr int StoreFormat = 2;

// A new store at path, in place of the empty file there.
void CreateStore(const QString& path)
{
    PrepareGdal();
    // GDAL makes a GeoPackage only where no file is: the empty copy gives way to it, in a
    // folder nobody else may write.
    QFile::remove(path);
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    if (!driver)
        throw TException(QStringLiteral("GDAL has no GeoPackage driver"));
    GDALDatasetH dataset = GDALCreate(driver, path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataset)
        throw TException(
            QStringLiteral("%1: cannot be created: %2").arg(path, QString::fromUtf8(CPLGetLastErrorMsg())));
    GDALClose(dataset);
    TSqliteDatabase database(path, TSqliteDatabase::TMode::ReadWrite);
    database.Execute(
        QStringLiteral(
            "BEGIN;"
            "CREATE TABLE sondrava_store (name TEXT PRIMARY KEY, format INTEGER NOT NULL);"
            "INSERT INTO sondrava_store VALUES ('Sondrava offline store', %1);"
            // What each import covered: a model's first meshes, the municipal areas' prefectures.
            "CREATE TABLE sondrava_coverage (kind TEXT NOT NULL, model TEXT NOT NULL, part INTEGER NOT NULL, "
            "PRIMARY KEY (kind, model, part));"
            // The files behind the data, as data list shows them.
            "CREATE TABLE sondrava_sources (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, "
            "model TEXT NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL, sha256 TEXT NOT NULL, "
            "file_date TEXT, imported TEXT NOT NULL, rows INTEGER NOT NULL, parts TEXT NOT NULL);"
            "INSERT INTO gpkg_contents (table_name, data_type, identifier, description) VALUES "
            "('sondrava_sources', 'attributes', 'sondrava_sources', 'files imported into the store');"
            "COMMIT;")
            .arg(StoreFormat));
}

} // namespace

QString OfflineStoreFolder(const QString& option)
{
    if (!option.isEmpty())
        return option;
    const QString fromEnvironment = qEnvironmentVariable("SONDRAVA_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Sondrava");
}

QString OfflineStorePath(const QString& folder)
{
    return folder + QStringLiteral("/offline.gpkg");
}

QString MeshTable(const TJshisModel& model)
{
    return QStringLiteral("jshis_%1_%2").arg(JshisApiName(model.Api), QString(model.Path).replace(u'/', u'_'));
}

QString FileToImport(const TJshisModel& model)
{
    if (model.Api == TJshisApi::ShallowStructure)
        return QStringLiteral("Z-%1-JAPAN-AMP-VS400_M250").arg(model.Path);
    // Y2020/AVR/TTL_MTTL: P-Y2020-MAP-AVR-TTL_MTTL
    const QStringList parts = model.Path.split(u'/');
    return parts.size() == 3 ? QStringLiteral("P-%1-MAP-%2-%3").arg(parts[0], parts[1], parts[2])
                             : QStringLiteral("P-") + model.Path;
}

QString MunicipalFileToImport()
{
    return QStringLiteral("N03 (国土数値情報 行政区域) of the whole country");
}

void CheckStoreFormat(TSqliteDatabase& database)
{
    const auto foreign = [&](const QString& what) {
        return TException(QStringLiteral("%1: %2; it is left as it is").arg(database.Path(), what));
    };
    std::optional<qint64> format;
    try {
        TSqliteStatement application(database, QStringLiteral("PRAGMA application_id"));
        // 'GPKG': the GeoPackage's own mark.
        if (!application.Step() || application.Integer(0) != 0x47504B47)
            throw foreign(QStringLiteral("not a GeoPackage of Sondrava's"));
        TSqliteStatement table(database, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sondrava_store'"));
        if (!table.Step())
            throw foreign(QStringLiteral("a GeoPackage, but not Sondrava's store"));
        TSqliteStatement stored(
            database, QStringLiteral("SELECT format FROM sondrava_store WHERE name = 'Sondrava offline store'"));
        if (stored.Step())
            format = stored.Integer(0);
    } catch (const TException& failure) {
        if (failure.Message().endsWith(QStringLiteral("it is left as it is")))
            throw;
        throw foreign(QStringLiteral("not a GeoPackage of Sondrava's"));
    }
    if (!format)
        throw foreign(QStringLiteral("a GeoPackage, but not Sondrava's store"));
    if (*format > StoreFormat)
        throw TException(
            QStringLiteral("%1: written by a newer Sondrava (store format %2); this version reads format %3")
                .arg(database.Path())
                .arg(*format)
                .arg(StoreFormat));
}

void PrepareStore(const QString& path)
{
    if (QFileInfo(path).size() == 0)
        CreateStore(path);
    // A store from before the blocks gains their table; its models are read row by row
    // until they are imported again.
    TSqliteDatabase database(path, TSqliteDatabase::TMode::ReadWrite);
    database.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (kind TEXT NOT NULL, model TEXT NOT NULL, "
                                    "part INTEGER NOT NULL, sets BLOB NOT NULL, rows BLOB NOT NULL, "
                                    "PRIMARY KEY (kind, model, part));"
                                    "UPDATE sondrava_store SET format = %2 WHERE format < %2")
                         .arg(QLatin1String(MeshBlockTable))
                         .arg(StoreFormat));
}

bool HasMeshBlocks(TSqliteDatabase& database)
{
    TSqliteStatement table(database, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    table.Bind(1, QString::fromLatin1(MeshBlockTable));
    return table.Step();
}
