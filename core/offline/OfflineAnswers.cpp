#include "core/offline/OfflineAnswers.h"

#include "core/base/Exception.h"
#include "core/offline/GdalLibrary.h"
#include "core/offline/Landforms.h"
#include "core/offline/MeshCsv.h"
#include "core/offline/OfflineStore.h"
#include "core/offline/SqliteDatabase.h"

#include <QHash>

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

TJshisValue Value(const QString& text)
{
    return {text, QString()};
}

} // namespace

// What the store holds of one model: the first meshes it covers and, for those asked often,
// their rows in memory. Texts are kept once each in a pool and the rows hold their indices:
// a model has few distinct values, and a row in memory takes 20 bytes.
struct TOfflineMeshValues::TModelValues {
    // Lookups in a first mesh asked row by row before the whole first mesh is read.
    static constexpr int LookupsBeforeReading = 32;
    static constexpr std::int64_t CodesPerFirstMesh = 1000000;

    struct TFirstMesh {
        int Lookups = 0;
        bool Read = false;
        std::vector<std::uint32_t> Codes; // the code less the first mesh's, ascending
        std::vector<std::array<std::uint32_t, 4>> Rows;
    };

    // Texts by their UTF-8, found without building a key for each row read.
    struct TUtf8Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    QString Kind;
    QString Model;
    QHash<int, TFirstMesh> FirstMeshes;    // every first mesh the store covers
    std::vector<QString> Texts{QString()}; // 0: NULL
    std::unordered_map<std::string, std::uint32_t, TUtf8Hash, std::equal_to<>> TextIndex;
    std::vector<const std::string*> Utf8Of{nullptr};    // the keys of TextIndex by index
    QHash<int, std::array<std::uint32_t, 2>> Landforms; // the code's and the name's texts
    std::unique_ptr<TSqliteStatement> Select;           // one row by code
    std::unique_ptr<TSqliteStatement> SelectRange;      // the rows of a first mesh

    std::uint32_t Pooled(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        return Pooled(std::string_view(utf8.constData(), size_t(utf8.size())), text);
    }

    std::uint32_t Pooled(std::optional<std::string_view> utf8, const QString& text = QString())
    {
        if (!utf8)
            return 0;
        const auto known = TextIndex.find(*utf8);
        if (known != TextIndex.end())
            return known->second;
        const auto index = std::uint32_t(Texts.size());
        Texts.push_back(text.isNull() ? QString::fromUtf8(utf8->data(), qsizetype(utf8->size())) : text);
        Utf8Of.push_back(&TextIndex.emplace(*utf8, index).first->first);
        return index;
    }

    std::array<QString, 4> TextsOf(const TSqliteStatement& statement, int first) const
    {
        if (Kind == QLatin1String(GroundKind)) {
            const int landform = int(statement.Integer(first));
            return {QString::number(landform), LandformName(landform), statement.Text(first + 1),
                    statement.Text(first + 2)};
        }
        return {statement.Text(first), statement.Text(first + 1), statement.Text(first + 2), statement.Text(first + 3)};
    }

    // The row the range read is at, as indices of its texts; a column is most often the same
    // as in the row before, which is then taken without a lookup.
    std::array<std::uint32_t, 4> PooledRow(const TSqliteStatement& statement,
                                           const std::array<std::uint32_t, 4>* before)
    {
        // Range columns: the code, then jcode, avs, arv (ground) or the four probabilities.
        std::array<std::uint32_t, 4> row{};
        int first = 0; // the first value read as a text
        int columnOfFirst = 1;
        if (Kind == QLatin1String(GroundKind)) {
            const int landform = int(statement.Integer(1));
            auto known = Landforms.find(landform);
            if (known == Landforms.end())
                known = Landforms.insert(landform, {Pooled(QString::number(landform)), Pooled(LandformName(landform))});
            row[0] = (*known)[0];
            row[1] = (*known)[1];
            first = 2;
            columnOfFirst = 2;
        }
        for (int i = first; i < 4; ++i) {
            const std::optional<std::string_view> utf8 = statement.Utf8(columnOfFirst + i - first);
            const std::uint32_t previous = before ? (*before)[size_t(i)] : 0;
            const bool same = previous != 0 && utf8 && *Utf8Of[previous] == *utf8;
            row[size_t(i)] = same ? previous : Pooled(utf8);
        }
        return row;
    }

    void ReadWhole(TFirstMesh& firstMesh, int number)
    {
        SelectRange->Bind(1, number * CodesPerFirstMesh);
        SelectRange->Bind(2, (number + 1) * CodesPerFirstMesh);
        while (SelectRange->Step()) {
            firstMesh.Codes.push_back(std::uint32_t(SelectRange->Integer(0) - number * CodesPerFirstMesh));
            firstMesh.Rows.push_back(
                PooledRow(*SelectRange, firstMesh.Rows.empty() ? nullptr : &firstMesh.Rows.back()));
        }
        SelectRange->Reset();
        // Held for the rest of the run: no room left over from growing.
        firstMesh.Codes.shrink_to_fit();
        firstMesh.Rows.shrink_to_fit();
        firstMesh.Read = true;
    }

    TStored<std::array<QString, 4>> Row(std::int64_t meshCode)
    {
        TStored<std::array<QString, 4>> stored;
        const int number = FirstMeshOf(meshCode);
        const auto found = FirstMeshes.find(number);
        if (found == FirstMeshes.end())
            return stored;
        stored.Held = true;
        TFirstMesh& firstMesh = *found;
        if (!firstMesh.Read && ++firstMesh.Lookups > LookupsBeforeReading)
            ReadWhole(firstMesh, number);
        if (firstMesh.Read) {
            const auto code = std::uint32_t(meshCode - number * CodesPerFirstMesh);
            const auto at = std::lower_bound(firstMesh.Codes.cbegin(), firstMesh.Codes.cend(), code);
            if (at != firstMesh.Codes.cend() && *at == code) {
                const std::array<std::uint32_t, 4>& row = firstMesh.Rows[size_t(at - firstMesh.Codes.cbegin())];
                stored.Found = std::array<QString, 4>{Texts[row[0]], Texts[row[1]], Texts[row[2]], Texts[row[3]]};
            }
            return stored;
        }
        Select->Bind(1, meshCode);
        if (Select->Step())
            stored.Found = TextsOf(*Select, 0);
        Select->Reset();
        return stored;
    }
};

TOfflineMeshValues::TOfflineMeshValues(const QString& storePath)
    : FDatabase(std::make_unique<TSqliteDatabase>(storePath, TSqliteDatabase::TMode::ReadOnly))
{
    CheckStoreFormat(*FDatabase);
    // One shared lock for the whole run instead of one per lookup, and the file mapped.
    FDatabase->Execute(QStringLiteral("PRAGMA mmap_size = 1073741824; PRAGMA locking_mode = EXCLUSIVE"));
    TSqliteStatement coverage(*FDatabase, QStringLiteral("SELECT kind, model, part FROM sondrava_coverage"));
    while (coverage.Step()) {
        const QString kind = coverage.Text(0);
        const QString model = coverage.Text(1);
        auto known = std::find_if(FModels.begin(), FModels.end(), [&](const std::unique_ptr<TModelValues>& each) {
            return each->Kind == kind && each->Model == model;
        });
        if (known == FModels.end()) {
            auto values = std::make_unique<TModelValues>();
            values->Kind = kind;
            values->Model = model;
            known = FModels.insert(FModels.end(), std::move(values));
        }
        (*known)->FirstMeshes.insert(int(coverage.Integer(2)), {});
    }
}

TOfflineMeshValues::~TOfflineMeshValues() = default;

TOfflineMeshValues::TModelValues* TOfflineMeshValues::ValuesOf(const TJshisModel& model)
{
    const QLatin1String kind(model.Api == TJshisApi::ShallowStructure ? GroundKind : HazardKind);
    for (const std::unique_ptr<TModelValues>& values : FModels) {
        if (values->Model != model.Path || values->Kind != kind)
            continue;
        if (!values->Select) {
            const QString columns = model.Api == TJshisApi::ShallowStructure
                ? QStringLiteral("jcode, avs, arv")
                : QStringLiteral("t30_i45_ps, t30_i50_ps, t30_i55_ps, t30_i60_ps");
            const QString table = SqlIdentifier(MeshTable(model));
            values->Select = std::make_unique<TSqliteStatement>(
                *FDatabase, QStringLiteral("SELECT %1 FROM %2 WHERE code = ?").arg(columns, table));
            values->SelectRange = std::make_unique<TSqliteStatement>(
                *FDatabase,
                QStringLiteral("SELECT code, %1 FROM %2 WHERE code >= ? AND code < ? ORDER BY code")
                    .arg(columns, table));
        }
        return values.get();
    }
    return nullptr;
}

TStored<std::array<QString, 4>> TOfflineMeshValues::Row(const TJshisModel& model, std::int64_t meshCode)
{
    TModelValues* values = ValuesOf(model);
    return values ? values->Row(meshCode) : TStored<std::array<QString, 4>>();
}

TStored<TGroundProfile> TOfflineMeshValues::Ground(const TJshisModel& model, std::int64_t meshCode)
{
    const TStored<std::array<QString, 4>> row = Row(model, meshCode);
    TStored<TGroundProfile> stored;
    stored.Held = row.Held;
    if (row.Found) {
        const std::array<QString, 4>& texts = *row.Found;
        stored.Found = TGroundProfile{Value(texts[3]), Value(texts[2]), Value(texts[0]), Value(texts[1])};
    }
    return stored;
}

TStored<THazardProfile> TOfflineMeshValues::Hazard(const TJshisModel& model, std::int64_t meshCode)
{
    const TStored<std::array<QString, 4>> row = Row(model, meshCode);
    TStored<THazardProfile> stored;
    stored.Held = row.Held;
    if (row.Found) {
        const std::array<QString, 4>& texts = *row.Found;
        stored.Found = THazardProfile{Value(texts[0]), Value(texts[1]), Value(texts[2]), Value(texts[3])};
    }
    return stored;
}

QString SplitCityTown(const QString& code, double latitude, double longitude)
{
    // 宇久島 and 寺島 lie apart from the rest of 佐世保市; the 甑島 islands from the rest of
    // 薩摩川内市: a box around each group holds no other part of its city.
    if (code == u"42202" && latitude >= 33.2 && latitude <= 33.3 && longitude >= 129.0 && longitude <= 129.2)
        return QStringLiteral("宇久町");
    if (code == u"46215" && latitude >= 31.6 && latitude <= 31.9 && longitude >= 129.6 && longitude <= 130.0)
        return QStringLiteral("上甑町");
    return {};
}

// The polygons' extents on a grid of small cells; each polygon read and prepared for exact
// tests the first time a point falls in its extent. A cell where points keep falling is looked
// at whole: where the first polygon that reaches into it covers all of it, or none reaches into
// it, every later point of the cell has its answer without a test of its own.
struct TOfflineMunicipalities::TIndex {
    static constexpr double West = 120, South = 20, Cell = 0.05;
    static constexpr int Columns = 720, Rows = 560; // to 156 E, 48 N

    struct TPolygon {
        std::int64_t Fid = 0;
        double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
        bool Loaded = false;
        QString Code;
        QString Edition;
        GEOSGeometry* Geometry = nullptr;
        const GEOSPreparedGeometry* Prepared = nullptr;
    };

    GEOSContextHandle_t Geos = nullptr;
    GDALDatasetH Dataset = nullptr;
    OGRLayerH Layer = nullptr;
    int CodeField = -1;
    QHash<int, QString> EditionOfPrefecture;
    std::vector<TPolygon> Polygons;
    std::vector<std::vector<std::uint32_t>> Cells;
    // Per cell: how many points fell in it before it is looked at whole (counting up from
    // -PointsBeforeLookingAtWhole - 3 to Unknown), then mixed (each point tested), in no polygon,
    // or the index of the polygon that holds all of it.
    static constexpr std::int32_t PointsBeforeLookingAtWhole = 4;
    static constexpr std::int32_t Unknown = -3, Mixed = -2, InNone = -1;
    std::vector<std::int32_t> Whole;

    ~TIndex()
    {
        for (TPolygon& polygon : Polygons) {
            if (polygon.Prepared)
                GEOSPreparedGeom_destroy_r(Geos, polygon.Prepared);
            if (polygon.Geometry)
                GEOSGeom_destroy_r(Geos, polygon.Geometry);
        }
        if (Dataset)
            GDALClose(Dataset);
        if (Geos)
            GEOS_finish_r(Geos);
    }

    static int Column(double longitude)
    {
        return std::clamp(int(std::floor((longitude - West) / Cell)), 0, Columns - 1);
    }
    static int Row(double latitude) { return std::clamp(int(std::floor((latitude - South) / Cell)), 0, Rows - 1); }

    void Load(TPolygon& polygon)
    {
        polygon.Loaded = true;
        OGRFeatureH feature = OGR_L_GetFeature(Layer, polygon.Fid);
        if (!feature)
            throw TException(QStringLiteral("the offline store's municipal area %1 cannot be read").arg(polygon.Fid));
        polygon.Code = QString::fromUtf8(OGR_F_GetFieldAsString(feature, CodeField));
        polygon.Edition = EditionOfPrefecture.value(QStringView(polygon.Code).left(2).toInt());
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry) {
            std::vector<unsigned char> wkb(size_t(OGR_G_WkbSize(geometry)));
            OGR_G_ExportToWkb(geometry, wkbNDR, wkb.data());
            GEOSWKBReader* reader = GEOSWKBReader_create_r(Geos);
            polygon.Geometry = GEOSWKBReader_read_r(Geos, reader, wkb.data(), wkb.size());
            GEOSWKBReader_destroy_r(Geos, reader);
            if (polygon.Geometry)
                polygon.Prepared = GEOSPrepare_r(Geos, polygon.Geometry);
        }
        OGR_F_Destroy(feature);
    }

    // What holds the whole of the cell, by the rule of the points: the first polygon in the
    // cell's list that covers a point is its answer.
    std::int32_t LookAtWhole(std::size_t cell)
    {
        // A hair wider than the cell, so that every point rounded into it lies inside.
        constexpr double Margin = 1e-9;
        const double west = West + double(cell % Columns) * Cell - Margin;
        const double south = South + double(cell / Columns) * Cell - Margin;
        const double east = west + Cell + 2 * Margin;
        const double north = south + Cell + 2 * Margin;
        GEOSGeometry* box = GEOSGeom_createRectangle_r(Geos, west, south, east, north);
        if (!box)
            return Mixed;
        std::int32_t whole = InNone;
        for (const std::uint32_t index : Cells[cell]) {
            TPolygon& polygon = Polygons[index];
            if (polygon.MaxX < west || polygon.MinX > east || polygon.MaxY < south || polygon.MinY > north)
                continue;
            if (!polygon.Loaded)
                Load(polygon);
            if (!polygon.Prepared || GEOSPreparedIntersects_r(Geos, polygon.Prepared, box) == 0)
                continue;
            whole = GEOSPreparedCovers_r(Geos, polygon.Prepared, box) == 1 ? std::int32_t(index) : Mixed;
            break;
        }
        GEOSGeom_destroy_r(Geos, box);
        return whole;
    }

    // The first polygon of the cell's list that covers the point, or InNone.
    std::int32_t Covering(std::size_t cell, double latitude, double longitude)
    {
        GEOSGeometry* point = nullptr;
        std::int32_t found = InNone;
        for (const std::uint32_t index : Cells[cell]) {
            TPolygon& polygon = Polygons[index];
            if (longitude < polygon.MinX || longitude > polygon.MaxX || latitude < polygon.MinY
                || latitude > polygon.MaxY)
                continue;
            if (!polygon.Loaded)
                Load(polygon);
            if (!polygon.Prepared)
                continue;
            if (!point)
                point = GEOSGeom_createPointFromXY_r(Geos, longitude, latitude);
            if (GEOSPreparedCovers_r(Geos, polygon.Prepared, point) == 1) {
                found = std::int32_t(index);
                break;
            }
        }
        if (point)
            GEOSGeom_destroy_r(Geos, point);
        return found;
    }
};

TOfflineMunicipalities::TOfflineMunicipalities(const QString& storePath) : FIndex(std::make_unique<TIndex>())
{
    TSqliteDatabase database(storePath, TSqliteDatabase::TMode::ReadOnly);
    CheckStoreFormat(database);
    {
        TSqliteStatement coverage(database, QStringLiteral("SELECT model, part FROM sondrava_coverage WHERE kind = ?"));
        coverage.Bind(1, QString::fromLatin1(MunicipalKind));
        while (coverage.Step())
            FIndex->EditionOfPrefecture.insert(int(coverage.Integer(1)), coverage.Text(0));
    }
    if (FIndex->EditionOfPrefecture.isEmpty())
        return;
    PrepareGdal();
    static const char* const Drivers[] = {"GPKG", nullptr};
    FIndex->Dataset = GDALOpenEx(storePath.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, Drivers, nullptr,
                                 nullptr);
    FIndex->Layer = FIndex->Dataset ? GDALDatasetGetLayerByName(FIndex->Dataset, MunicipalLayer) : nullptr;
    if (!FIndex->Layer)
        throw TException(QStringLiteral("%1: the municipal areas cannot be read: %2")
                             .arg(storePath, QString::fromUtf8(CPLGetLastErrorMsg())));
    FIndex->CodeField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(FIndex->Layer), "code");
    FIndex->Geos = GEOS_init_r();
    const QString rtree = QStringLiteral("rtree_%1_%2")
                              .arg(QLatin1String(MunicipalLayer),
                                   QString::fromUtf8(OGR_L_GetGeometryColumn(FIndex->Layer)));
    TSqliteStatement extents(
        database, QStringLiteral("SELECT id, minx, maxx, miny, maxy FROM %1 ORDER BY id").arg(SqlIdentifier(rtree)));
    FIndex->Cells.resize(size_t(TIndex::Columns) * TIndex::Rows);
    FIndex->Whole.assign(FIndex->Cells.size(), TIndex::Unknown - TIndex::PointsBeforeLookingAtWhole);
    while (extents.Step()) {
        TIndex::TPolygon polygon;
        polygon.Fid = extents.Integer(0);
        polygon.MinX = extents.Real(1);
        polygon.MaxX = extents.Real(2);
        polygon.MinY = extents.Real(3);
        polygon.MaxY = extents.Real(4);
        const auto index = std::uint32_t(FIndex->Polygons.size());
        for (int row = TIndex::Row(polygon.MinY); row <= TIndex::Row(polygon.MaxY); ++row) {
            for (int column = TIndex::Column(polygon.MinX); column <= TIndex::Column(polygon.MaxX); ++column)
                FIndex->Cells[size_t(row) * TIndex::Columns + size_t(column)].push_back(index);
        }
        FIndex->Polygons.push_back(polygon);
    }
}

TOfflineMunicipalities::~TOfflineMunicipalities() = default;

TStored<TStoredMunicipality> TOfflineMunicipalities::Find(double latitude, double longitude)
{
    constexpr int Prefectures = 47;
    TStored<TStoredMunicipality> stored;
    if (FIndex->EditionOfPrefecture.isEmpty())
        return stored;
    if (latitude >= TIndex::South && latitude < TIndex::South + TIndex::Rows * TIndex::Cell && longitude >= TIndex::West
        && longitude < TIndex::West + TIndex::Columns * TIndex::Cell) {
        const size_t cell = size_t(TIndex::Row(latitude)) * TIndex::Columns + size_t(TIndex::Column(longitude));
        std::int32_t& whole = FIndex->Whole[cell];
        if (whole < TIndex::Unknown)
            ++whole;
        else if (whole == TIndex::Unknown)
            whole = FIndex->LookAtWhole(cell);
        const std::int32_t found = whole < TIndex::InNone ? FIndex->Covering(cell, latitude, longitude) : whole;
        if (found >= 0) {
            const TIndex::TPolygon& polygon = FIndex->Polygons[size_t(found)];
            stored.Held = true;
            stored.Found = TStoredMunicipality{polygon.Code, SplitCityTown(polygon.Code, latitude, longitude),
                                               polygon.Edition};
            return stored;
        }
    }
    // In no polygon: at sea where the store has every prefecture; else perhaps in one it lacks.
    stored.Held = FIndex->EditionOfPrefecture.size() == Prefectures;
    return stored;
}
