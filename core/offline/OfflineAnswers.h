#pragma once

#include "core/jshis/JshisAnswer.h"
#include "core/jshis/JshisApi.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TMunicipalityAreas;
class TSqliteDatabase;
class TSqliteStatement;
struct TMunicipalityArea;

// What the store says about one thing: whether it holds the place at all (its model's first
// mesh, the municipal areas there), and when it does, the value (nothing: sea or no data).
template <typename Value>
struct TStored {
    bool Held = false;
    std::optional<Value> Found;
};

// The mesh values of the store. A first mesh asked often is read whole into memory (its block,
// or its rows where the store has no block for it), so that a long list of sites costs one
// read per first mesh and model, not one query per site; one asked a few times only is asked
// row by row, so that a single site reads little. Used from one thread.
class TOfflineMeshValues {
public:
    // Throws TException for a store that cannot be read.
    explicit TOfflineMeshValues(const QString& storePath);
    ~TOfflineMeshValues();

    TStored<TGroundProfile> Ground(const TJshisModel& model, std::int64_t meshCode);
    TStored<THazardProfile> Hazard(const TJshisModel& model, std::int64_t meshCode);

    // Readies the memory that Ground or Hazard of the model at the mesh will read, so that a
    // long run of lookups waits less on it: the place of the mesh's row first (row false),
    // then, called again closer to the lookup, the row itself (row true). Does nothing where
    // the first mesh is not in memory.
    void Prefetch(const TJshisModel& model, std::int64_t meshCode, bool row);

private:
    struct TModelValues;
    // The model's four texts at the mesh (ground: landform code, landform name, AVS30, ARV;
    // hazard: the four probabilities), where the store covers the mesh.
    TStored<std::array<QString, 4>> Row(const TJshisModel& model, std::int64_t meshCode);
    TModelValues* ValuesOf(const TJshisModel& model);

    std::unique_ptr<TSqliteDatabase> FDatabase;
    bool FHasBlocks = false; // a store written before blocks has its rows only
    std::vector<std::unique_ptr<TModelValues>> FModels;
};

// Where a point's municipality is by the store's municipal areas: its row of the area table
// (for the two cities whose islands are areas of their own, the island's row on the islands),
// or, for a code the table does not know, the code and the edition that has it. Exact
// point-in-polygon on the polygons near the point (a grid of their extents). A point on a
// boundary shared by two municipalities belongs to the one imported first. Used from one
// thread.
struct TStoredMunicipality {
    const TMunicipalityArea* Area = nullptr;
    QString Code;    // without Area only
    QString Edition; // without Area only
};

class TOfflineMunicipalities {
public:
    // The areas' rows are found in the table once per polygon: it must outlive this.
    TOfflineMunicipalities(const QString& storePath, const TMunicipalityAreas& areas);
    ~TOfflineMunicipalities();

    // Held where the store has the areas of the whole country, or of the prefecture the point
    // is in; Found empty at sea.
    TStored<TStoredMunicipality> Find(double latitude, double longitude);

private:
    struct TIndex;
    std::unique_ptr<TIndex> FIndex;
};
