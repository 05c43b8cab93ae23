#pragma once

#include "core/jshis/JshisAnswer.h"
#include "core/jshis/JshisApi.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TJshisCache;

enum class TJshisOutcome {
    Answered,
    NoData,        // the service has nothing for the mesh (404, or an empty collection): not a failure
    RequestFailed, // no answer, or one that is not a 2xx: Status and Failure say which
    Malformed,     // a 2xx answer that is not the API's GeoJSON about the mesh
};

// How one question about one 250 m mesh ended.
template <typename Profile>
struct TJshisResult {
    TJshisOutcome Outcome = TJshisOutcome::RequestFailed;
    Profile Value; // when Answered; each value carries its own check
    // Why it failed; it quotes the service or the transport (a status line, an error text),
    // so it is outside text wherever it is written.
    QString Failure;
    long Status = 0; // the answer's HTTP status when RequestFailed with one, else 0
    bool FromCache = false;
};

// Whether a 2xx body is an answer at all: throws TJshisUnexpectedAnswer when it is not.
using TJshisCheck = std::function<void(const QByteArray& body)>;

// One GET of a URL: the body of a 2xx answer that passed check; a failure throws
// (THttpsGet::TFailure for a failed transfer or another status, check's own failure for a
// body that is no answer). The caller decides pacing and retries behind it, and counts an
// answer that check refused as a failed question.
using TJshisGet = std::function<QByteArray(const QString& url, const TJshisCheck& check)>;

// Asks one API about a 250 m mesh (by its code, so that every point of a mesh gets the
// same answer): from the cache when it holds an entry that passes the checks a fresh answer
// passes, else with one request through get (meshinfo.geojson?meshcode=…). The answer goes
// into the cache when it is whole and every value passed its check, and so does no data (as
// an empty collection), so that a mesh at sea is not asked again; a failure or an unexpected
// answer never does. Without a cache (nullptr) every call asks. Throws only for exhausted
// memory.
TJshisResult<TGroundProfile> AskGroundProfile(const TJshisGet& get, TJshisCache* cache, const TJshisModel& model,
                                              const QString& meshCode);
TJshisResult<THazardProfile> AskHazardProfile(const TJshisGet& get, TJshisCache* cache, const TJshisModel& model,
                                              const QString& meshCode);
