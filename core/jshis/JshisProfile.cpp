#include "core/jshis/JshisProfile.h"

#include "core/base/Exception.h"
#include "core/jshis/JshisCache.h"
#include "core/net/HttpsGet.h"

#include <optional>

namespace {

// No data, as the entry that keeps it: the collection the API would answer with no feature.
const QByteArray NoDataEntry = QByteArrayLiteral(R"({"type":"FeatureCollection","features":[]})");

template <typename Profile>
using TParse = std::optional<Profile> (*)(const QByteArray&);

template <typename Profile>
TJshisResult<Profile> Read(const QByteArray& answer, TParse<Profile> parse)
{
    TJshisResult<Profile> result;
    try {
        const std::optional<Profile> profile = parse(answer);
        result.Outcome = profile ? TJshisOutcome::Answered : TJshisOutcome::NoData;
        if (profile)
            result.Value = *profile;
    } catch (const TException& failure) {
        result.Outcome = TJshisOutcome::Malformed;
        result.Failure = failure.Message();
    }
    return result;
}

template <typename Profile>
TJshisResult<Profile> AskProfile(const TJshisGet& get, TJshisCache* cache, const TJshisModel& model,
                                 const QString& meshCode, TParse<Profile> parse)
{
    if (cache) {
        if (const std::optional<QByteArray> entry = cache->Find(model, meshCode)) {
            TJshisResult<Profile> cached = Read(*entry, parse);
            // An entry that no longer reads (damaged, or written by hand) is asked anew and replaced.
            if (cached.Outcome != TJshisOutcome::Malformed) {
                cached.FromCache = true;
                return cached;
            }
        }
    }
    QByteArray answer;
    try {
        answer = get(JshisMeshInfoUrl(model, u"geojson", JshisMeshCodeQuery(meshCode)));
    } catch (const THttpsGet::TFailure& failure) {
        TJshisResult<Profile> result;
        if (failure.Status() == 404) {
            result.Outcome = TJshisOutcome::NoData;
            if (cache)
                cache->Store(model, meshCode, NoDataEntry);
        } else {
            result.Failure = failure.Message();
            result.Status = failure.Status();
        }
        return result;
    } catch (const std::exception& failure) {
        TJshisResult<Profile> result;
        result.Failure = MessageOf(failure);
        return result;
    }
    TJshisResult<Profile> result = Read(answer, parse);
    const bool whole = result.Outcome == TJshisOutcome::NoData
        || (result.Outcome == TJshisOutcome::Answered && !HasProblem(result.Value));
    if (cache && whole)
        cache->Store(model, meshCode, answer);
    return result;
}

} // namespace

TJshisResult<TGroundProfile> AskGroundProfile(const TJshisGet& get, TJshisCache* cache, const TJshisModel& model,
                                              const QString& meshCode)
{
    return AskProfile<TGroundProfile>(get, cache, model, meshCode, GroundProfileOf);
}

TJshisResult<THazardProfile> AskHazardProfile(const TJshisGet& get, TJshisCache* cache, const TJshisModel& model,
                                              const QString& meshCode)
{
    return AskProfile<THazardProfile>(get, cache, model, meshCode, HazardProfileOf);
}
