/*
 * Builds a site's profile: its quarter mesh code, then ground and hazard values for that mesh.
 * Each model's result comes from the offline store, else the run's kept answers, else the service
 * through the optional disk cache. Taken turns each result into values plus error reasons. The
 * constructor decides once whether the disk cache is used.
 */
#include "lookup/points/ProfileLookup.h"

#include "core/area/MeshCode.h"
#include "core/system/ErrorLog.h"
#include "lookup/points/OfflineSources.h"

#include <array>

namespace {

QString ModelName(const TJshisModel& model)
{
    // Every reason begins with this name, as in "J-SHIS <API>/<path>: …".
    return QStringLiteral("J-SHIS %1/%2").arg(JshisApiName(model.Api), model.Path);
}

// The result's value when answered (no data: empty values), and why any part of it is missing.
template <typename Profile>
Profile Taken(TJshisResult<Profile>&& result, const TJshisModel& model, QStringList& errors)
{
    switch (result.Outcome) {
    case TJshisOutcome::Answered:
        // An answered result keeps all its values; each value that carries a Problem adds one
        // reason.
        for (const TJshisValue* value : ProfileValues(result.Value)) {
            if (!value->Problem.isEmpty())
                errors.append(ModelName(model) + QStringLiteral(": ") + value->Problem);
        }
        return std::move(result.Value);
    case TJshisOutcome::NoData:
        // No data is no failure: empty values and no reason.
        break;
    case TJshisOutcome::RequestFailed:
    case TJshisOutcome::Malformed:
        // A failed or malformed result also gives empty values, with the failure's text as the
        // reason.
        errors.append(ModelName(model) + QStringLiteral(": ") + result.Failure);
        break;
    }
    return Profile();
}

// The store's answer where it has one: it answers at once, so it is not kept among the run's
// answers, which would only copy it. Else the run's answer, else the service's.
template <typename Profile, typename AskStore, typename AskApi>
TJshisResult<Profile> Answer(TMeshAnswers<Profile>& answers, const QString& meshCode, const AskStore& askStore,
                             const AskApi& ask)
{
    if (std::optional<TJshisResult<Profile>> stored = askStore())
        return std::move(*stored);
    if (const TJshisResult<Profile>* known = answers.Find(meshCode))
        return *known;
    TJshisResult<Profile> result = ask();
    // Keep drops a failed request, so the next point in this mesh asks again; a malformed answer
    // is kept and reused.
    answers.Keep(meshCode, result);
    return result;
}

} // namespace

TProfileLookup::TProfileLookup(const TProfileRequest& request, TOfflineSources* offline)
    : FRequest(request), FOffline(offline)
{
    // Offline, nothing is ever asked: no cache is needed.
    const bool offlineOnly = offline && offline->Mode() == TSourceMode::Offline;
    // The cache is opened only when asked for and the run may go online; an empty base leaves
    // FCache empty.
    const QString base = FRequest.UseCache && !offlineOnly ? TJshisCache::UserBase() : QString();
    if (base.isEmpty())
        return;
    FCache.emplace(base, TJshisCache::UserFolder());
    if (FCache->Refusal().isEmpty())
        return;
    // The reason is built before reset, because reset destroys the cache that holds it.
    const QString why = QStringLiteral("the J-SHIS cache is not used for this run: %1").arg(FCache->Refusal());
    FCache.reset();
    WriteErrorLog(QStringLiteral("TJshisCache.Open"), why);
    if (FRequest.OnCacheRefused)
        FRequest.OnCacheRefused(why);
}

TSiteProfile TProfileLookup::Ask(const TJshisGet& get, double latitude, double longitude, QStringList& errors)
{
    TSiteProfile profile;
    const std::optional<std::int64_t> meshNumber = QuarterMeshNumber(latitude, longitude);
    // With no quarter mesh for the coordinates, the profile is empty, mesh code included, and no
    // reason is added.
    if (!meshNumber)
        return profile;
    profile.MeshCode = QuarterMeshText(*meshNumber);
    // The lambdas below capture meshCode and meshNumber by reference; they run inside Answer,
    // before Ask returns.
    const QString& meshCode = profile.MeshCode;
    TJshisCache* const cache = FCache ? &*FCache : nullptr;
    profile.Ground = Taken(Answer(
                               FGround, meshCode,
                               [&] { return FOffline ? FOffline->Ground(FRequest.Ground, *meshNumber) : std::nullopt; },
                               [&] { return AskGroundProfile(get, cache, FRequest.Ground, meshCode); }),
                           FRequest.Ground, errors);
    // Hazard is asked after ground, so ground's reasons come first in errors.
    profile.Hazard = Taken(Answer(
                               FHazard, meshCode,
                               [&] { return FOffline ? FOffline->Hazard(FRequest.Hazard, *meshNumber) : std::nullopt; },
                               [&] { return AskHazardProfile(get, cache, FRequest.Hazard, meshCode); }),
                           FRequest.Hazard, errors);
    return profile;
}

std::array<const TJshisValue*, 4> ProfileValues(const TGroundProfile& profile)
{
    // This order, and the hazard order below, match the profile columns after the mesh code.
    return {{&profile.Amplification, &profile.AverageVelocity, &profile.LandformCode, &profile.LandformName}};
}

std::array<const TJshisValue*, 4> ProfileValues(const THazardProfile& profile)
{
    return {{&profile.Intensity5Lower, &profile.Intensity5Upper, &profile.Intensity6Lower, &profile.Intensity6Upper}};
}
