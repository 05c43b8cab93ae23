#include "core/jshis/JshisProfile.h"

#include "core/base/Exception.h"
#include "core/jshis/JshisCache.h"
#include "core/net/HttpsGet.h"

#include <optional>

namespace {

// No data, as the entry that keeps it: the collection the API would answer with no feature.
const QByteArray NoDataEntry = QByteArrayLiteral(R"({"type":"FeatureCollection","features":[]})");

template <typename Profile>
using TParse = std::optional<Profile> (*)(const QByteArray&, const QString&);

template <typename Profile>
TJshisResult<Profile> Read(const QByteArray& answer, const QString& meshCode, TParse<Profile> parse)
{
    TJshisResult<Profile> result;
    try {
        const std::optional<Profile> profile = parse(answer, meshCode);
        result.Outcome = profile ? TJshisOutcome::Answered : TJshisOutcome::NoData;
        if (profile)
            result.Value = *profile;
    } catch (const TJshisUnexpectedAnswer& failure) {
        result.Outcome = TJshisOutcome::Malformed;
        result.Failure = failure.Message();
    }
    return result;
}

// Whether the result is worth keeping: no data, or an answer whose every value passed.
template <typename Profile>
bool IsWhole(const TJshisResult<Profile>& result)
{
    return result.Outcome == TJshisOutcome::NoData
        || (result.Outcome == TJshisOutcome::Answered && !HasProblem(result.Value));
}

template <typename Profile>
TJshisResult<Profile> AskProfile(const TJshisGet& get, TJshisCache* cache, const TJshisModel& model,
                                 const QString& meshCode, TParse<Profile> parse)
{
    if (cache) {
        if (const std::optional<QByteArray> entry = cache->Find(model, meshCode)) {
            TJshisResult<Profile> cached = Read(*entry, meshCode, parse);
            // An entry that fails what a fresh answer must pass (damaged, written by hand, by
            // an older version or about another mesh) is asked anew and replaced.
            if (IsWhole(cached)) {
                cached.FromCache = true;
                return cached;
            }
        }
    }
    // Read as it arrives, so that the caller can count an answer that is none as a failure.
    TJshisResult<Profile> result;
    const TJshisCheck check = [&](const QByteArray& body) {
        result = Read(body, meshCode, parse);
        if (result.Outcome == TJshisOutcome::Malformed)
            throw TJshisUnexpectedAnswer(result.Failure);
    };
    QByteArray answer;
    try {
        answer = get(JshisMeshInfoUrl(model, u"geojson", JshisMeshCodeQuery(meshCode)), check);
    } catch (const TJshisUnexpectedAnswer& failure) {
        TJshisResult<Profile> unexpected;
        unexpected.Outcome = TJshisOutcome::Malformed;
        unexpected.Failure = failure.Message();
        return unexpected;
    } catch (const THttpsGet::TFailure& failure) {
        TJshisResult<Profile> failed;
        if (failure.Status() == 404) {
            failed.Outcome = TJshisOutcome::NoData;
            if (cache)
                cache->Store(model, meshCode, NoDataEntry);
        } else {
            failed.Failure = failure.Message();
            failed.Status = failure.Status();
        }
        return failed;
    } catch (const std::exception& failure) {
        TJshisResult<Profile> failed;
        failed.Failure = MessageOf(failure);
        return failed;
    }
    if (cache && IsWhole(result))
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
