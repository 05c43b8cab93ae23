/*
 * Answers the points pipeline's questions from the offline store, so that a caller asks a service
 * only when a method here returns nothing. The constructor opens three readers on one store file:
 * amplification values, profile values and municipal areas. It opens none in online mode or when
 * the folder or file check fails. Municipality, Amplification and the profile queries share one
 * rule: online gives nothing, data the store does not hold gives nothing in auto and an error
 * naming the file to import in offline, and held data, found or not, is the answer. The prefetch
 * methods only warm the reader that the matching query later reads.
 */
#include "lookup/points/OfflineSources.h"

#include "core/area/MeshCode.h"
#include "core/area/MunicipalityAreas.h"
#include "core/jshis/MeshInfo.h"
#include "core/offline/OfflineAnswers.h"
#include "core/offline/OfflineStore.h"
#include "core/offline/StoreFolder.h"
#include "lookup/points/PointLookup.h"
#include "lookup/points/PointServices.h"
#include "lookup/points/ProfileLookup.h"

namespace {

QString NoOfflineData(const QString& what, const QString& fileToImport)
{
    // For example, what "at mesh X" and file F give "no offline data at mesh X; import F".
    return QStringLiteral("no offline data %1; import %2").arg(what, fileToImport);
}

} // namespace

// Names match exactly and case-sensitively; any other text, the empty one included, gives nullopt
// for the caller to refuse.
std::optional<TSourceMode> SourceModeNamed(QStringView name)
{
    if (name == u"auto")
        return TSourceMode::Auto;
    if (name == u"offline")
        return TSourceMode::Offline;
    if (name == u"online")
        return TSourceMode::Online;
    return std::nullopt;
}

TOfflineSources::TOfflineSources(TSourceMode mode, const QString& folder, const TMunicipalityAreas& municipalities)
    : FMode(mode)
{
    // All three readers stay null here, and every query checks FMode first as well.
    if (mode == TSourceMode::Online)
        return;
    const QString store = OfflineStorePath(OfflineStoreFolder(folder));
    // A failed check leaves every reader null: auto then asks the services about everything, and
    // offline reports missing data for every point.
    if (!CheckStoreFolder(OfflineStoreFolder(folder), false) || !CheckStoreFile(store))
        return;
    // Separate readers on the same file, because the amplification, profile and area questions
    // come from different threads.
    FAmplifications = std::make_unique<TOfflineMeshValues>(store);
    FProfiles = std::make_unique<TOfflineMeshValues>(store);
    FAreas = std::make_unique<TOfflineMunicipalities>(store, municipalities);
}

TOfflineSources::~TOfflineSources() = default;

std::optional<TPart> TOfflineSources::Municipality(const TPointLine& point)
{
    if (FMode == TSourceMode::Online)
        return std::nullopt;
    // Without a reader, stored stays default-constructed and the Held check below decides from
    // that.
    TStored<TStoredMunicipality> stored;
    if (FAreas)
        stored = FAreas->Find(point.Latitude, point.Longitude);
    TPart part;
    // Not held: auto leaves the point to the reverse geocoder, offline answers with an error
    // naming the coordinates.
    if (!stored.Held) {
        if (FMode == TSourceMode::Auto)
            return std::nullopt;
        part.Error = NoOfflineData(
            QStringLiteral("for municipal areas at %1,%2").arg(point.Latitude).arg(point.Longitude),
            MunicipalFileToImport());
        return part;
    }
    // Held but nothing found gives an empty part with no error.
    if (!stored.Found)
        return part; // at sea: no municipality, no area, as the service answers
    // A code the store gives but the municipalities' table lacks is an error naming the store's
    // edition and the code.
    if (!stored.Found->Area) {
        part.Error =
            QStringLiteral("%1: municipal code %2 is not in the table").arg(stored.Found->Edition, stored.Found->Code);
        return part;
    }
    // The filler is applied to the answer later, under the board's lock, by the worker that asked.
    part.Fill = FillMunicipality(*stored.Found->Area);
    return part;
}

namespace {

// The model of the window's 地盤増幅率.
const TJshisModel& WindowGroundModel()
{
    // Built once on first use; GroundModelOf's result is dereferenced, so "V3" must be a known
    // ground model.
    static const TJshisModel model = *GroundModelOf(u"V3");
    return model;
}

} // namespace

void TOfflineSources::PrefetchAmplification(const TPointLine& point, bool row)
{
    // Same skips as the questions that follow: no reader, online, or a line that is no point.
    if (!FAmplifications || FMode == TSourceMode::Online || !point.Error.isEmpty())
        return;
    const float latitude = float(point.Latitude);
    const float longitude = float(point.Longitude);
    // Same float conversion and range check as Amplification, so the mesh warmed is the one that
    // will be read.
    if (!IsInMeshInfoRange(latitude, longitude, 3))
        return;
    if (const std::optional<std::int64_t> meshCode = QuarterMeshNumber(latitude, longitude))
        FAmplifications->Prefetch(WindowGroundModel(), *meshCode, row);
}

void TOfflineSources::PrefetchProfile(const TPointLine& point, const TProfileRequest& profile, bool row)
{
    if (!FProfiles || FMode == TSourceMode::Online || !point.Error.isEmpty())
        return;
    // Both models of the request are warmed on the one profile reader that Ground and Hazard read.
    if (const std::optional<std::int64_t> meshCode = QuarterMeshNumber(point.Latitude, point.Longitude)) {
        FProfiles->Prefetch(profile.Ground, *meshCode, row);
        FProfiles->Prefetch(profile.Hazard, *meshCode, row);
    }
}

std::optional<QString> TOfflineSources::Amplification(const TPointLine& point, QString& error)
{
    if (FMode == TSourceMode::Online)
        return std::nullopt;
    // Where the window asks, at the position as the window sends it.
    const float latitude = float(point.Latitude);
    const float longitude = float(point.Longitude);
    // An empty answer, not nullopt, so the service is not asked either, and no error is set.
    if (!IsInMeshInfoRange(latitude, longitude, 3))
        return QString(); // not asked online either
    const std::optional<std::int64_t> meshCode = QuarterMeshNumber(latitude, longitude);
    const TJshisModel& model = WindowGroundModel();
    TStored<TGroundProfile> stored;
    // Without a mesh code stored stays default, and offline reports it with an empty mesh text.
    if (FAmplifications && meshCode)
        stored = FAmplifications->Ground(model, *meshCode);
    if (!stored.Held) {
        if (FMode == TSourceMode::Auto)
            return std::nullopt;
        error = QStringLiteral("J-SHIS: ")
            + NoOfflineData(QStringLiteral("for J-SHIS sstrct/V3 at mesh %1")
                                .arg(meshCode ? QuarterMeshText(*meshCode) : QString()),
                            FileToImport(model));
        return QString();
    }
    // Held but not found: empty text and no error.
    return stored.Found ? stored.Found->Amplification.Text : QString();
}

template <typename Profile, typename Ask>
std::optional<TJshisResult<Profile>> TOfflineSources::Stored(const TJshisModel& model, std::int64_t meshCode,
                                                             const Ask& ask)
{
    // Shared by Ground and Hazard; ask chooses which reader method to call on FProfiles.
    if (FMode == TSourceMode::Online)
        return std::nullopt;
    TStored<Profile> stored;
    if (FProfiles)
        stored = ask(*FProfiles);
    TJshisResult<Profile> result;
    if (!stored.Held) {
        if (FMode == TSourceMode::Auto)
            return std::nullopt;
        result.Failure = NoOfflineData(QStringLiteral("at mesh %1").arg(QuarterMeshText(meshCode)),
                                       FileToImport(model));
        return result;
    }
    // Held data answers either way: Answered with the value moved out, or NoData with no value.
    result.Outcome = stored.Found ? TJshisOutcome::Answered : TJshisOutcome::NoData;
    if (stored.Found)
        result.Value = std::move(*stored.Found);
    return result;
}

std::optional<TJshisResult<TGroundProfile>> TOfflineSources::Ground(const TJshisModel& model, std::int64_t meshCode)
{
    return Stored<TGroundProfile>(model, meshCode,
                                  [&](TOfflineMeshValues& meshes) { return meshes.Ground(model, meshCode); });
}

std::optional<TJshisResult<THazardProfile>> TOfflineSources::Hazard(const TJshisModel& model, std::int64_t meshCode)
{
    return Stored<THazardProfile>(model, meshCode,
                                  [&](TOfflineMeshValues& meshes) { return meshes.Hazard(model, meshCode); });
}
