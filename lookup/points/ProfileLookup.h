#pragma once

#include "core/jshis/JshisAnswer.h"
#include "core/jshis/JshisApi.h"
#include "core/jshis/JshisCache.h"
#include "core/jshis/JshisProfile.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <optional>

// What --profile asks J-SHIS about a site, and whether answers are kept on disk.
struct TProfileRequest {
    TJshisModel Ground = DefaultGroundModel();
    TJshisModel Hazard = DefaultHazardModel();
    bool UseCache = true;
    // Told why, when the cache's folder is refused and the run goes without it.
    std::function<void(const QString& why)> OnCacheRefused;
};

// The seismic profile of a site: its 250 m mesh and what the two models say of that mesh.
// A value the service does not have, or one that failed its check, has no text.
struct TSiteProfile {
    QString MeshCode;
    TGroundProfile Ground;
    THazardProfile Hazard;
};

// The values of a profile, in the order of their columns.
std::array<const TJshisValue*, 4> ProfileValues(const TGroundProfile& profile);
std::array<const TJshisValue*, 4> ProfileValues(const THazardProfile& profile);

// Every answer about a mesh that a run got, so that the points of one mesh share one request
// per API; a failed request is not kept, so that a later point of its mesh asks again.
template <typename Profile>
class TMeshAnswers {
public:
    const TJshisResult<Profile>* Find(const QString& meshCode) const
    {
        const auto found = FAnswers.constFind(meshCode);
        return found == FAnswers.cend() ? nullptr : &*found;
    }

    void Keep(const QString& meshCode, const TJshisResult<Profile>& result)
    {
        if (result.Outcome == TJshisOutcome::RequestFailed || FAnswers.contains(meshCode))
            return;
        // Memory stays bounded over any input: beyond this many meshes the oldest go, and
        // the disk cache answers for them without a request.
        constexpr qsizetype MostMeshes = 8192;
        if (FAnswers.size() >= MostMeshes) {
            FAnswers.remove(FOrder.front());
            FOrder.pop_front();
        }
        FAnswers.insert(meshCode, result);
        FOrder.push_back(meshCode);
    }

private:
    QHash<QString, TJshisResult<Profile>> FAnswers;
    std::deque<QString> FOrder; // oldest first
};

class TOfflineSources;

// Asks J-SHIS for the profiles of a run's sites, each mesh once per API: from the run's own
// answers, else from the offline store where it holds the model there (offline may be null),
// else from the disk cache, else through get. Used from one thread.
class TProfileLookup {
public:
    TProfileLookup(const TProfileRequest& request, TOfflineSources* offline);

    // The profile of the site. Every failure, and every value that failed its check, adds a
    // reason to errors ("J-SHIS sstrct/V4: …"); a failure's reason quotes the service.
    TSiteProfile Ask(const TJshisGet& get, double latitude, double longitude, QStringList& errors);

private:
    TProfileRequest FRequest;
    TOfflineSources* FOffline;
    std::optional<TJshisCache> FCache;
    TMeshAnswers<TGroundProfile> FGround;
    TMeshAnswers<THazardProfile> FHazard;
};
