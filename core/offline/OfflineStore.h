#pragma once

#include "core/jshis/JshisApi.h"

#include <QString>

class TSqliteDatabase;

// The offline store: one GeoPackage file, offline.gpkg, in the store's folder. Inside: the
// municipal areas as a polygon layer with its spatial index, one attribute table of mesh
// values per J-SHIS model keyed by the 250 m mesh code, what each import covered, and the
// files it came from. A user can open it in any GIS.

// The folder: the option's value when given, else $SONDRAVA_DATA_DIR, else
// $XDG_DATA_HOME/Sondrava (~/.local/share/Sondrava).
QString OfflineStoreFolder(const QString& option);
QString OfflineStorePath(const QString& folder);

// The names inside the file.
inline constexpr char MunicipalLayer[] = "municipal_areas";
// The mesh values of each model and first mesh once more, as TMeshBlock lays them out; a
// store written before there were blocks has its rows only.
inline constexpr char MeshBlockTable[] = "sondrava_mesh_blocks";
bool HasMeshBlocks(TSqliteDatabase& database);
QString MeshTable(const TJshisModel& model); // "jshis_sstrct_V4", "jshis_pshm_Y2020_AVR_TTL_MTTL"

// The kinds of data the store holds, as data list names them.
inline constexpr char GroundKind[] = "ground";
inline constexpr char HazardKind[] = "hazard";
inline constexpr char MunicipalKind[] = "municipal";

// What a user is told to import for a model or for the municipal areas.
QString FileToImport(const TJshisModel& model);
QString MunicipalFileToImport();

// Makes a new store at path (a GeoPackage with the store's own tables) when the file there
// is empty; a copy of a store is left as it is.
void PrepareStore(const QString& path);

// Throws TException naming the file unless it is a store this version reads: a foreign file,
// another GeoPackage and a store of a newer version are refused.
void CheckStoreFormat(TSqliteDatabase& database);
