#include "lookup/points/ProfileLookup.h"

#include "core/area/MeshCode.h"
#include "core/system/ErrorLog.h"
#include "lookup/points/OfflineSources.h"

#include <array>

namespace {

QString ModelName(const TJshisModel& model)
{
    return QStringLiteral("J-SHIS %1/%2").arg(JshisApiName(model.Api), model.Path);
}

// The result's value when answered (no data: empty values), and why any part of it is missing.
template <typename Profile>
Profile Taken(const TJshisResult<Profile>& result, const TJshisModel& model, QStringList& errors)
{
    const QString name = ModelName(model);
    switch (result.Outcome) {
    case TJshisOutcome::Answered:
        for (const TJshisValue* value : ProfileValues(result.Value)) {
            if (!value->Problem.isEmpty())
                errors.append(name + QStringLiteral(": ") + value->Problem);
        }
        return result.Value;
    case TJshisOutcome::NoData:
        break;
    case TJshisOutcome::RequestFailed:
    case TJshisOutcome::Malformed:
        errors.append(name + QStringLiteral(": ") + result.Failure);
        break;
    }
    return Profile();
}

template <typename Profile, typename AskApi>
TJshisResult<Profile> Answer(TMeshAnswers<Profile>& answers, const QString& meshCode, const AskApi& ask)
{
    if (const TJshisResult<Profile>* known = answers.Find(meshCode))
        return *known;
    TJshisResult<Profile> result = ask();
    answers.Keep(meshCode, result);
    return result;
}

} // namespace

TProfileLookup::TProfileLookup(const TProfileRequest& request, TOfflineSources* offline)
    : FRequest(request), FOffline(offline)
{
    // Offline, nothing is ever asked: no cache is needed.
    const bool offlineOnly = offline && offline->Mode() == TSourceMode::Offline;
    const QString base = FRequest.UseCache && !offlineOnly ? TJshisCache::UserBase() : QString();
    if (base.isEmpty())
        return;
    FCache.emplace(base, TJshisCache::UserFolder());
    if (FCache->Refusal().isEmpty())
        return;
    const QString why = QStringLiteral("the J-SHIS cache is not used for this run: %1").arg(FCache->Refusal());
    FCache.reset();
    WriteErrorLog(QStringLiteral("TJshisCache.Open"), why);
    if (FRequest.OnCacheRefused)
        FRequest.OnCacheRefused(why);
}

TSiteProfile TProfileLookup::Ask(const TJshisGet& get, double latitude, double longitude, QStringList& errors)
{
    TSiteProfile profile;
    const std::optional<QString> meshCode = QuarterMeshCode(latitude, longitude);
    if (!meshCode)
        return profile;
    profile.MeshCode = *meshCode;
    TJshisCache* const cache = FCache ? &*FCache : nullptr;
    const auto ground = Answer(FGround, *meshCode, [&] {
        if (FOffline) {
            if (auto stored = FOffline->Ground(FRequest.Ground, *meshCode))
                return std::move(*stored);
        }
        return AskGroundProfile(get, cache, FRequest.Ground, *meshCode);
    });
    profile.Ground = Taken(ground, FRequest.Ground, errors);
    const auto hazard = Answer(FHazard, *meshCode, [&] {
        if (FOffline) {
            if (auto stored = FOffline->Hazard(FRequest.Hazard, *meshCode))
                return std::move(*stored);
        }
        return AskHazardProfile(get, cache, FRequest.Hazard, *meshCode);
    });
    profile.Hazard = Taken(hazard, FRequest.Hazard, errors);
    return profile;
}

std::array<const TJshisValue*, 4> ProfileValues(const TGroundProfile& profile)
{
    return {{&profile.Amplification, &profile.AverageVelocity, &profile.LandformCode, &profile.LandformName}};
}

std::array<const TJshisValue*, 4> ProfileValues(const THazardProfile& profile)
{
    return {{&profile.Intensity5Lower, &profile.Intensity5Upper, &profile.Intensity6Lower, &profile.Intensity6Upper}};
}
