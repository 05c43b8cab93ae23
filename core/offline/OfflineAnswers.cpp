#include "core/offline/OfflineAnswers.h"

#include "core/area/MunicipalityAreas.h"
#include "core/base/Exception.h"
#include "core/offline/GdalLibrary.h"
#include "core/offline/KeptTexts.h"
#include "core/offline/Landforms.h"
#include "core/offline/MeshBlock.h"
#include "core/offline/MeshCsv.h"
#include "core/offline/OfflineStore.h"
#include "core/offline/SqliteDatabase.h"
#include "core/system/LargePageArena.h"
#include "core/system/Platform.h"

#include <QHash>

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace {

TJshisValue Value(const QString& text)
{
    return {text, QString()};
}

} // namespace

// What the store holds of one model: the first meshes it covers and, for those asked often,
// their blocks in memory (TMeshBlock), 12 or 16 bytes a row.
struct TOfflineMeshValues::TModelValues {
    // Lookups in a first mesh asked row by row before the whole first mesh is read.
    static constexpr int LookupsBeforeReading = 32;

    struct TFirstMesh {
        int Lookups = 0;
        bool Read = false;
        std::span<const TPlaceSet> Sets; // TMeshBlock::SetCount once read
        std::span<const std::uint32_t> Values;
    };

    TModelValues(const QString& kind, const QString& model)
        : Kind(kind), Model(model), Ground(kind == QLatin1String(GroundKind)), Read(Ground)
    {
    }

    const QString Kind;
    const QString Model;
    const bool Ground;                  // of kind ground, else hazard
    QHash<int, TFirstMesh> FirstMeshes; // every first mesh the store covers
    TLargePageArena Kept;               // the blocks of the first meshes read whole
    TMeshBlock Read;                    // while a first mesh is read
    TKeptTexts Texts;
    QHash<int, std::array<QString, 2>> Landforms;  // a landform's code and name
    std::unique_ptr<TSqliteStatement> Select;      // one row by code
    std::unique_ptr<TSqliteStatement> SelectRange; // the rows of a first mesh
    std::unique_ptr<TSqliteStatement> SelectBlock; // a first mesh's block, in stores that have them

    const std::array<QString, 2>& LandformTexts(int landform)
    {
        auto known = Landforms.find(landform);
        if (known == Landforms.end())
            known = Landforms.insert(landform, {QString::number(landform), LandformName(landform)});
        return *known;
    }

    std::array<QString, 4> TextsOf(const TSqliteStatement& statement)
    {
        if (Ground) {
            const std::array<QString, 2>& landform = LandformTexts(int(statement.Integer(0)));
            return {landform[0], landform[1], statement.Text(1), statement.Text(2)};
        }
        return {statement.Text(0), statement.Text(1), statement.Text(2), statement.Text(3)};
    }

    // A row of a block, as its Width values.
    std::array<QString, 4> TextsOf(const std::uint32_t* row)
    {
        if (Ground) {
            const std::array<QString, 2>& landform = LandformTexts(int(row[0]));
            return {landform[0], landform[1], Texts.Text(row[1]), Texts.Text(row[2])};
        }
        return {Texts.Text(row[0]), Texts.Text(row[1]), Texts.Text(row[2]), Texts.Text(row[3])};
    }

    // The first mesh's block as the import wrote it; where the store has none, or one that
    // is not whole, its rows.
    void ReadWhole(TFirstMesh& firstMesh, int number)
    {
        bool stored = false;
        if (SelectBlock) {
            SelectBlock->Bind(1, Kind);
            SelectBlock->Bind(2, Model);
            SelectBlock->Bind(3, std::int64_t(number));
            stored = SelectBlock->Step() && Read.FromBytes(SelectBlock->Blob(0), SelectBlock->Blob(1));
            SelectBlock->Reset();
        }
        if (!stored)
            Read.Read(*SelectRange, number, Texts);
        firstMesh.Sets = Kept.Kept(std::span<const TPlaceSet>(Read.Sets));
        firstMesh.Values = Kept.Kept(std::span<const std::uint32_t>(Read.Values));
        firstMesh.Read = true;
    }

    // The row of a first mesh read whole at the place, if it has one.
    const std::uint32_t* RowAt(const TFirstMesh& firstMesh, int place) const
    {
        const TPlaceSet& set = firstMesh.Sets[size_t(place / TMeshBlock::PlacesPerSet)];
        const std::uint64_t bit = std::uint64_t(1) << (place % TMeshBlock::PlacesPerSet);
        if ((set.Held & bit) == 0)
            return nullptr;
        return &firstMesh.Values[(set.Before + unsigned(std::popcount(set.Held & (bit - 1)))) * size_t(Read.Width)];
    }

    void Prefetch(std::int64_t meshCode, bool row) const
    {
        const auto found = FirstMeshes.constFind(FirstMeshOf(meshCode));
        const std::optional<int> place = TMeshBlock::PlaceOf(meshCode);
        if (found == FirstMeshes.cend() || !found->Read || !place)
            return;
        if (!row)
            PrefetchForReading(&found->Sets[size_t(*place / TMeshBlock::PlacesPerSet)]);
        else if (const std::uint32_t* at = RowAt(*found, *place))
            PrefetchForReading(at);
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
            const std::optional<int> place = TMeshBlock::PlaceOf(meshCode);
            if (const std::uint32_t* row = place ? RowAt(firstMesh, *place) : nullptr)
                stored.Found = TextsOf(row);
            return stored;
        }
        Select->Bind(1, meshCode);
        if (Select->Step())
            stored.Found = TextsOf(*Select);
        Select->Reset();
        return stored;
    }
};

TOfflineMeshValues::TOfflineMeshValues(const QString& storePath)
    : FDatabase(std::make_unique<TSqliteDatabase>(storePath, TSqliteDatabase::TMode::ReadOnly))
{
    CheckStoreFormat(*FDatabase);
    // One shared lock for the whole run instead of one per lookup. The file is read, not
    // mapped: a long run reads most of it, and mapped pages would stay in its memory.
    FDatabase->Execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    FHasBlocks = HasMeshBlocks(*FDatabase);
    TSqliteStatement coverage(*FDatabase, QStringLiteral("SELECT kind, model, part FROM sondrava_coverage"));
    while (coverage.Step()) {
        const QString kind = coverage.Text(0);
        const QString model = coverage.Text(1);
        auto known = std::find_if(FModels.begin(), FModels.end(), [&](const std::unique_ptr<TModelValues>& each) {
            return each->Kind == kind && each->Model == model;
        });
        if (known == FModels.end()) {
            known = FModels.insert(FModels.end(), std::make_unique<TModelValues>(kind, model));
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
            values->Select = std::make_unique<TSqliteStatement>(
                *FDatabase,
                QStringLiteral("SELECT %1 FROM %2 WHERE code = ?")
                    .arg(TMeshBlock::ValueColumns(model), SqlIdentifier(MeshTable(model))));
            values->SelectRange = std::make_unique<TSqliteStatement>(*FDatabase, TMeshBlock::RangeQuery(model));
            if (FHasBlocks)
                values->SelectBlock = std::make_unique<TSqliteStatement>(
                    *FDatabase,
                    QStringLiteral("SELECT sets, rows FROM %1 WHERE kind = ? AND model = ? AND part = ?")
                        .arg(QLatin1String(MeshBlockTable)));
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

void TOfflineMeshValues::Prefetch(const TJshisModel& model, std::int64_t meshCode, bool row)
{
    if (const TModelValues* values = ValuesOf(model))
        values->Prefetch(meshCode, row);
}

namespace {

// The store's answer about a row as a profile made of its four texts.
template <typename Profile, typename Make>
TStored<Profile> ProfileOf(const TStored<std::array<QString, 4>>& row, const Make& make)
{
    TStored<Profile> stored;
    stored.Held = row.Held;
    if (row.Found)
        stored.Found = make(*row.Found);
    return stored;
}

} // namespace

TStored<TGroundProfile> TOfflineMeshValues::Ground(const TJshisModel& model, std::int64_t meshCode)
{
    // The row's texts: landform code, landform name, AVS30, ARV.
    return ProfileOf<TGroundProfile>(Row(model, meshCode), [](const std::array<QString, 4>& texts) {
        return TGroundProfile{Value(texts[3]), Value(texts[2]), Value(texts[0]), Value(texts[1])};
    });
}

TStored<THazardProfile> TOfflineMeshValues::Hazard(const TJshisModel& model, std::int64_t meshCode)
{
    return ProfileOf<THazardProfile>(Row(model, meshCode), [](const std::array<QString, 4>& texts) {
        return THazardProfile{Value(texts[0]), Value(texts[1]), Value(texts[2]), Value(texts[3])};
    });
}

namespace {

// The islands of the two cities that are areas of their own, told from the rest of the city
// by place: 宇久島 and 寺島 (佐世保市宇久町), the 甑島 islands (薩摩川内市上甑町 and the
// other towns there, one area). A box around each group holds no other part of its city.
struct TSplitCityIslands {
    QStringView Code;
    QStringView Town; // the town the area table names the islands' area by
    double South, North, West, East;

    bool Contains(double latitude, double longitude) const
    {
        return latitude >= South && latitude <= North && longitude >= West && longitude <= East;
    }
};

const TSplitCityIslands* SplitCityIslandsOf(QStringView code)
{
    static const TSplitCityIslands Islands[] = {{u"42202", u"宇久町", 33.2, 33.3, 129.0, 129.2},
                                                {u"46215", u"上甑町", 31.6, 31.9, 129.6, 130.0}};
    for (const TSplitCityIslands& islands : Islands) {
        if (islands.Code == code)
            return &islands;
    }
    return nullptr;
}

} // namespace

// The polygons' extents on a grid of small cells; each polygon read and prepared for exact
// tests the first time a point falls in its extent, and the cells its boundary passes through
// marked. The first point in a cell has the cell looked at whole: where no boundary passes
// through it, every point inside it lies in the same polygons as its centre, and the first of
// them (or none) is the answer of every later point inside the cell without a test of its own.
struct TOfflineMunicipalities::TIndex {
    static constexpr double West = 120, South = 20, Cell = 0.05;
    static constexpr int Columns = 720, Rows = 560; // to 156 E, 48 N

    struct TPolygon {
        std::int64_t Fid = 0;
        double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
        bool Loaded = false;
        QString Code;
        QString Edition;
        // The code's rows of the area table, found once: a long list has many points in
        // each polygon.
        const TMunicipalityArea* Area = nullptr;
        const TSplitCityIslands* Islands = nullptr;
        const TMunicipalityArea* IslandsArea = nullptr;
        GEOSGeometry* Geometry = nullptr;
        const GEOSPreparedGeometry* Prepared = nullptr;
    };

    explicit TIndex(const TMunicipalityAreas& areas) : Areas(areas) {}

    const TMunicipalityAreas& Areas;
    GEOSContextHandle_t Geos = nullptr;
    GDALDatasetH Dataset = nullptr;
    OGRLayerH Layer = nullptr;
    int CodeField = -1;
    QHash<int, QString> EditionOfPrefecture;
    std::vector<TPolygon> Polygons;
    std::vector<std::vector<std::uint32_t>> Cells;
    // Per cell: not looked at yet, mixed (each point tested), in no polygon, or the index of
    // the polygon that holds all of it.
    static constexpr std::int32_t Unknown = -3, Mixed = -2, InNone = -1;
    std::vector<std::int32_t> Whole;
    std::vector<bool> BoundaryPassesThrough; // per cell, by the polygons loaded so far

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

    struct TBox {
        double West = 0, South = 0, East = 0, North = 0;

        bool HasInside(double latitude, double longitude) const
        {
            return longitude > West && longitude < East && latitude > South && latitude < North;
        }
    };
    static double ColumnWest(int column) { return West + column * Cell; }
    static double RowSouth(int row) { return South + row * Cell; }
    static TBox BoxOf(std::size_t cell)
    {
        const int column = int(cell % Columns), row = int(cell / Columns);
        return {ColumnWest(column), RowSouth(row), ColumnWest(column + 1), RowSouth(row + 1)};
    }

    // The first and last of the columns (or rows) whose inside reaches into [low, high]; none
    // when first > last. The edges are those of BoxOf, so that rounding cannot leave one out.
    template <typename Index, typename EdgeOf>
    static std::pair<int, int> Reaching(double low, double high, int count, const Index& index, const EdgeOf& edgeOf)
    {
        int first = std::max(index(low) - 1, 0);
        while (first < count && edgeOf(first + 1) <= low)
            ++first;
        int last = std::min(index(high) + 1, count - 1);
        while (last >= first && edgeOf(last) >= high)
            --last;
        return {first, last};
    }

    // The columns (or rows) of the points in [low, high] and those whose inside reaches into it.
    template <typename Index, typename EdgeOf>
    static std::pair<int, int> Spanned(double low, double high, int count, const Index& index, const EdgeOf& edgeOf)
    {
        const auto [first, last] = Reaching(low, high, count, index, edgeOf);
        return {std::min(first, index(low)), std::max(last, index(high))};
    }

    // Marks the cells whose inside each segment's extent reaches into.
    void MarkBoundary(OGRGeometryH geometry)
    {
        const int parts = OGR_G_GetGeometryCount(geometry);
        for (int part = 0; part < parts; ++part)
            MarkBoundary(OGR_G_GetGeometryRef(geometry, part));
        const int points = OGR_G_GetPointCount(geometry);
        for (int point = 1; point < points; ++point) {
            const double x0 = OGR_G_GetX(geometry, point - 1), x1 = OGR_G_GetX(geometry, point);
            const double y0 = OGR_G_GetY(geometry, point - 1), y1 = OGR_G_GetY(geometry, point);
            const auto [firstColumn, lastColumn] =
                Reaching(std::min(x0, x1), std::max(x0, x1), Columns, Column, ColumnWest);
            const auto [firstRow, lastRow] = Reaching(std::min(y0, y1), std::max(y0, y1), Rows, Row, RowSouth);
            for (int row = firstRow; row <= lastRow; ++row) {
                for (int column = firstColumn; column <= lastColumn; ++column)
                    BoundaryPassesThrough[size_t(row) * Columns + size_t(column)] = true;
            }
        }
    }

    void Load(TPolygon& polygon)
    {
        polygon.Loaded = true;
        OGRFeatureH feature = OGR_L_GetFeature(Layer, polygon.Fid);
        if (!feature)
            throw TException(QStringLiteral("the offline store's municipal area %1 cannot be read").arg(polygon.Fid));
        polygon.Code = QString::fromUtf8(OGR_F_GetFieldAsString(feature, CodeField));
        polygon.Edition = EditionOfPrefecture.value(QStringView(polygon.Code).left(2).toInt());
        polygon.Area = Areas.Find(polygon.Code, {});
        polygon.Islands = SplitCityIslandsOf(polygon.Code);
        if (polygon.Islands)
            polygon.IslandsArea = Areas.Find(polygon.Code, polygon.Islands->Town);
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry) {
            MarkBoundary(geometry);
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

    // What holds the inside of the cell (its edges left out), by the rule of the points: the
    // first polygon in the cell's list that covers a point is its answer.
    std::int32_t LookAtWhole(std::size_t cell)
    {
        const TBox box = BoxOf(cell);
        std::vector<std::uint32_t> reaching;
        for (const std::uint32_t index : Cells[cell]) {
            TPolygon& polygon = Polygons[index];
            if (polygon.MaxX <= box.West || polygon.MinX >= box.East || polygon.MaxY <= box.South
                || polygon.MinY >= box.North)
                continue;
            if (!polygon.Loaded)
                Load(polygon);
            reaching.push_back(index);
        }
        if (BoundaryPassesThrough[cell])
            return Mixed;
        const double latitude = (box.South + box.North) / 2, longitude = (box.West + box.East) / 2;
        return Covering(reaching, latitude, longitude);
    }

    // The first polygon of the list that covers the point, or InNone.
    std::int32_t Covering(const std::vector<std::uint32_t>& polygons, double latitude, double longitude)
    {
        GEOSGeometry* point = nullptr;
        std::int32_t found = InNone;
        for (const std::uint32_t index : polygons) {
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

TOfflineMunicipalities::TOfflineMunicipalities(const QString& storePath, const TMunicipalityAreas& areas)
    : FIndex(std::make_unique<TIndex>(areas))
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
    FIndex->Whole.assign(FIndex->Cells.size(), TIndex::Unknown);
    FIndex->BoundaryPassesThrough.assign(FIndex->Cells.size(), false);
    while (extents.Step()) {
        TIndex::TPolygon polygon;
        polygon.Fid = extents.Integer(0);
        polygon.MinX = extents.Real(1);
        polygon.MaxX = extents.Real(2);
        polygon.MinY = extents.Real(3);
        polygon.MaxY = extents.Real(4);
        const auto index = std::uint32_t(FIndex->Polygons.size());
        // Listed in the cells of its extent's points and in those whose inside it reaches.
        const auto [firstRow, lastRow] = FIndex->Spanned(polygon.MinY, polygon.MaxY, TIndex::Rows, TIndex::Row,
                                                         TIndex::RowSouth);
        const auto [firstColumn, lastColumn] = FIndex->Spanned(polygon.MinX, polygon.MaxX, TIndex::Columns,
                                                               TIndex::Column, TIndex::ColumnWest);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column)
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
        if (whole == TIndex::Unknown)
            whole = FIndex->LookAtWhole(cell);
        // A point on the cell's edge, or one that rounding put into the cell from beside
        // it, is tested on its own.
        const std::int32_t found = whole == TIndex::Mixed || !TIndex::BoxOf(cell).HasInside(latitude, longitude)
            ? FIndex->Covering(FIndex->Cells[cell], latitude, longitude)
            : whole;
        if (found >= 0) {
            const TIndex::TPolygon& polygon = FIndex->Polygons[size_t(found)];
            stored.Held = true;
            stored.Found.emplace();
            stored.Found->Area = polygon.Islands && polygon.Islands->Contains(latitude, longitude) ? polygon.IslandsArea
                                                                                                   : polygon.Area;
            if (!stored.Found->Area) {
                stored.Found->Code = polygon.Code;
                stored.Found->Edition = polygon.Edition;
            }
            return stored;
        }
    }
    // In no polygon: at sea where the store has every prefecture; else perhaps in one it lacks.
    stored.Held = FIndex->EditionOfPrefecture.size() == Prefectures;
    return stored;
}
