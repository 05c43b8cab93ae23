/*
 * Copies the municipal boundary polygons of an MLIT N03 file, or of the first layer file inside
 * its archive, into the store's municipal layer through GDAL. HoldsVectorLayer only probes, with
 * GDAL's messages silenced. ImportN03 reads layer 0, checks the N03_007 code field and the CRS,
 * then writes each feature that has a code in one transaction, replacing per prefecture what
 * earlier imports stored. TDataset and TFeature close datasets and destroy features on every way
 * out, throws included.
 */
#include "core/offline/N03Import.h"

#include "core/area/MunicipalityAreas.h"
#include "core/base/Exception.h"
#include "core/offline/ArchiveStream.h"
#include "core/offline/GdalLibrary.h"
#include "core/offline/OfflineStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <memory>

namespace {

struct TCloseDataset {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed open needs no check
    // here.
    void operator()(void* dataset) const { GDALClose(dataset); }
};
using TDataset = std::unique_ptr<void, TCloseDataset>;

struct TDestroyFeature {
    void operator()(void* feature) const { OGR_F_Destroy(static_cast<OGRFeatureH>(feature)); }
};
using TFeature = std::unique_ptr<void, TDestroyFeature>;

QString GdalError()
{
    return QString::fromUtf8(CPLGetLastErrorMsg());
}

// The vector source GDAL opens for the file: the file itself, or the first layer file inside
// its archive (Shapefile before GeoJSON before GML: newer editions ship the same areas in
// several formats).
QString VectorSource(const QString& path)
{
    const QStringList entries = ArchiveEntryNames(path);
    // An empty list is taken to mean the path is no archive, and GDAL gets the file itself.
    if (entries.isEmpty())
        return path;
    QByteArray head;
    {
        QFile file(path);
        // The first two bytes pick the virtual file system: "PK" opens as a zip through /vsizip/,
        // and anything else is tried as a tar through /vsitar/.
        if (file.open(QIODevice::ReadOnly))
            head = file.read(2);
    }
    const QString prefix = head.startsWith("PK") ? QStringLiteral("/vsizip/") : QStringLiteral("/vsitar/");
    // The outer loop runs over formats, so any Shapefile in the archive wins over every GeoJSON,
    // whatever the entry order; with none of the four extensions the result is empty.
    for (const QLatin1String extension :
         {QLatin1String(".shp"), QLatin1String(".geojson"), QLatin1String(".json"), QLatin1String(".gml")}) {
        for (const QString& entry : entries) {
            if (entry.endsWith(extension, Qt::CaseInsensitive))
                return prefix + path + u'/' + entry;
        }
    }
    return {};
}

TDataset OpenVector(const QString& source, bool quiet)
{
    // Quiet mode pushes a handler that swallows GDAL's messages while probing, then pops it again.
    if (quiet)
        CPLPushErrorHandler(CPLQuietErrorHandler);
    static const char* const Drivers[] = {"ESRI Shapefile", "GeoJSON", "GML", nullptr};
    TDataset dataset(
        GDALOpenEx(source.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, Drivers, nullptr, nullptr));
    if (quiet)
        CPLPopErrorHandler();
    return dataset;
}

// Accepted CRS: JGD2011 and JGD2000 (and WGS 84, which GeoJSON means without one): at the
// scale of a municipality's boundary their latitudes and longitudes are the same.
bool IsKnownGeographicCrs(OGRSpatialReferenceH crs)
{
    if (!crs)
        return false;
    // Identification runs on a clone, because OSRAutoIdentifyEPSG may change the reference it is
    // given.
    OGRSpatialReferenceH copy = OSRClone(crs);
    OSRAutoIdentifyEPSG(copy);
    const char* authority = OSRGetAuthorityName(copy, nullptr);
    const char* code = OSRGetAuthorityCode(copy, nullptr);
    // A missing authority or code leaves that part empty, so such a CRS matches none of the three.
    const QByteArray identity = QByteArray(authority ? authority : "") + ':' + QByteArray(code ? code : "");
    OSRDestroySpatialReference(copy);
    return identity == "EPSG:6668" || identity == "EPSG:4612" || identity == "EPSG:4326";
}

QString EditionOf(const QString& fileName)
{
    // Example: "N03-20240101_GML.zip" gives "N03-20240101", "N03-21_210101.zip" gives
    // "N03-210101", and a name that does not match gives "N03".
    static const QRegularExpression Edition(QStringLiteral("N03-(?:[0-9]{2}_)?([0-9]{8}|[0-9]{6})"));
    const QRegularExpressionMatch match = Edition.match(QFileInfo(fileName).fileName());
    return match.hasMatch() ? QStringLiteral("N03-") + match.captured(1) : QStringLiteral("N03");
}

bool IsMunicipalCode(const QString& code)
{
    static const QRegularExpression Pattern(QStringLiteral("^[0-9]{5}$"));
    // A prefecture prefix from 01 to 47: "13101" passes, while "48001" and "00101" fail.
    return Pattern.match(code).hasMatch() && code.left(2).toInt() >= 1 && code.left(2).toInt() <= 47;
}

OGRLayerH DestinationLayer(GDALDatasetH store)
{
    // An existing layer is reused as it is; the field indices 0, 1 and 2 written later assume the
    // order created below.
    if (OGRLayerH layer = GDALDatasetGetLayerByName(store, MunicipalLayer))
        return layer;
    OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(crs, 6668);
    OSRSetAxisMappingStrategy(crs, OAMS_TRADITIONAL_GIS_ORDER);
    const char* options[] = {"DESCRIPTION=municipal areas (MLIT N03), by municipal code", nullptr};
    OGRLayerH layer = GDALDatasetCreateLayer(store, MunicipalLayer, crs, wkbMultiPolygon, const_cast<char**>(options));
    OSRDestroySpatialReference(crs);
    if (!layer)
        throw TException(QStringLiteral("cannot create the municipal layer: %1").arg(GdalError()));
    // Created in this order, so the fields are 0 code, 1 prefecture and 2 municipality.
    for (const char* name : {"code", "prefecture", "municipality"}) {
        OGRFieldDefnH field = OGR_Fld_Create(name, OFTString);
        const OGRErr result = OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
        if (result != OGRERR_NONE)
            throw TException(QStringLiteral("cannot create the municipal layer: %1").arg(GdalError()));
    }
    return layer;
}

} // namespace

bool HoldsVectorLayer(const QString& path)
{
    PrepareGdal();
    QString source;
    try {
        source = VectorSource(path);
    } catch (const TException&) {
        return false; // no archive GDAL could open either: the mesh files' reader tells what is wrong
    }
    // Comparing the temporary TDataset with nullptr also closes the probe dataset at the end of
    // the expression.
    return !source.isEmpty() && OpenVector(source, true) != nullptr;
}

TN03FileResult ImportN03(const QString& storePath, const QString& path, const QString& fileName,
                         const TMunicipalityAreas& municipalities, const std::function<void(qint64 features)>& progress)
{
    PrepareGdal();
    const auto fail = [&](const QString& why) { throw TException(QStringLiteral("%1: %2").arg(fileName, why)); };
    const QString source = VectorSource(path);
    if (source.isEmpty())
        fail(QStringLiteral("the archive holds no Shapefile, GeoJSON or GML"));
    const TDataset input = OpenVector(source, false);
    if (!input)
        fail(QStringLiteral("cannot be read as a vector layer: %1").arg(GdalError()));
    if (GDALDatasetGetLayerCount(input.get()) < 1)
        fail(QStringLiteral("holds no layer"));
    OGRLayerH layer = GDALDatasetGetLayer(input.get(), 0);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    const int codeField = OGR_FD_GetFieldIndex(definition, "N03_007");
    if (codeField < 0)
        fail(QStringLiteral("not an N03 layer of administrative areas: it has no attribute N03_007"));
    if (!IsKnownGeographicCrs(OGR_L_GetSpatialRef(layer)))
        fail(QStringLiteral("unknown CRS: N03 is in JGD2011 (EPSG:6668) or JGD2000 (EPSG:4612)"));

    TDataset store(
        GDALOpenEx(storePath.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr));
    if (!store)
        throw TException(QStringLiteral("%1: %2").arg(storePath, GdalError()));
    OGRLayerH destination = DestinationLayer(store.get());
    OGRFeatureDefnH destinationDefinition = OGR_L_GetLayerDefn(destination);
    // FALSE forbids an emulated transaction, so a driver without real transactions fails here
    // instead of writing piece by piece.
    if (GDALDatasetStartTransaction(store.get(), FALSE) != OGRERR_NONE)
        throw TException(QStringLiteral("%1: %2").arg(storePath, GdalError()));

    TN03FileResult result;
    result.Edition = EditionOf(fileName);
    OGR_L_ResetReading(layer);
    qint64 number = 0;
    for (;;) {
        const TFeature feature(OGR_L_GetNextFeature(layer));
        if (!feature)
            break;
        ++number;
        const auto failFeature = [&](const QString& why) {
            fail(QStringLiteral("feature %1: %2").arg(number).arg(why));
        };
        OGRFeatureH in = static_cast<OGRFeatureH>(feature.get());
        const QString code = QString::fromUtf8(OGR_F_GetFieldAsString(in, codeField)).trimmed();
        // A feature without a code is counted as Undecided and skipped, not failed.
        if (code.isEmpty()) {
            ++result.Undecided;
            continue;
        }
        if (!IsMunicipalCode(code))
            failFeature(QStringLiteral("N03_007 is not a 5-digit municipal code"));
        OGRGeometryH geometry = OGR_F_GetGeometryRef(in);
        const OGRwkbGeometryType type = geometry ? wkbFlatten(OGR_G_GetGeometryType(geometry)) : wkbUnknown;
        if (type != wkbPolygon && type != wkbMultiPolygon)
            failFeature(QStringLiteral("the geometry is not a polygon"));
        const int prefecture = code.left(2).toInt();
        // The first feature of each prefecture deletes that prefecture's stored rows, once per
        // file, so all of this file's features for it stay and other prefectures are untouched.
        if (!result.Prefectures.contains(prefecture)) {
            result.Prefectures.insert(prefecture);
            const QByteArray remove = QStringLiteral("DELETE FROM %1 WHERE substr(code, 1, 2) = '%2'")
                                          .arg(QLatin1String(MunicipalLayer), code.left(2))
                                          .toUtf8();
            GDALDatasetReleaseResultSet(store.get(),
                                        GDALDatasetExecuteSQL(store.get(), remove.constData(), nullptr, nullptr));
        }
        const TFeature out(OGR_F_Create(destinationDefinition));
        OGRFeatureH made = static_cast<OGRFeatureH>(out.get());
        // A code that is not found still gets its polygon, with the prefecture and municipality
        // fields left unset.
        const TMunicipalityArea* row = municipalities.Find(code, u"");
        OGR_F_SetFieldString(made, 0, code.toUtf8().constData());
        if (row) {
            OGR_F_SetFieldString(made, 1, row->PrefName.toUtf8().constData());
            OGR_F_SetFieldString(made, 2, row->CityName.toUtf8().constData());
        }
        // The geometry is cloned because it belongs to the input feature; the MultiPolygon made
        // from the clone is then owned by the new feature, which matches the layer's type.
        OGR_F_SetGeometryDirectly(made, OGR_G_ForceToMultiPolygon(OGR_G_Clone(geometry)));
        if (OGR_L_CreateFeature(destination, made) != OGRERR_NONE)
            throw TException(QStringLiteral("%1: %2").arg(storePath, GdalError()));
        // Counts features: a municipality made of several polygons counts once per polygon here
        // but only once in Municipalities.
        ++result.Features;
        result.Municipalities.insert(code);
        if (progress && result.Features % 1024 == 0)
            progress(result.Features);
    }
    // Thrown before the commit, so nothing from this file is committed.
    if (result.Features == 0)
        fail(result.Undecided > 0 ? QStringLiteral("holds no area with a municipal code")
                                  : QStringLiteral("empty: the layer has no feature"));
    if (GDALDatasetCommitTransaction(store.get()) != OGRERR_NONE)
        throw TException(QStringLiteral("%1: %2").arg(storePath, GdalError()));
    return result;
}
