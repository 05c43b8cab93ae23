#pragma once

#include "core/base/Exception.h"
#include "core/net/HttpsGet.h"
#include "core/system/WaitClock.h"

#include <QString>

#include <chrono>
#include <mutex>
#include <stop_token>

// How one public service is asked over a whole run: every request to it goes through one
// object of this class, whichever of the service's endpoints it is for and from whichever
// thread, so they share one budget. The rules:
// - one request at a time, and the next starts Interval after the previous one ended;
// - a time-out, a 5xx or a 429 answer is tried again, up to Retries times for one question;
//   the wait before the next request then grows (Interval, twice that, four times…, at most
//   LongestBackOff) and carries over to the next question, until an answer resets it to
//   Interval;
// - a 429 or 503 with Retry-After (seconds or an HTTP date) makes the next request wait at
//   least that long, but at most LongestWait;
// - a 403 (the service refuses, e.g. over its limits) closes the service for the rest of
//   the run, and so do GiveUpAfter questions in a row that failed (0: never): later
//   questions are not asked and say why;
// - a stop request ends every wait at once and closes the service for good: the question
//   under way and every later one end in TStopped, and nothing more is sent.
class TServicePoliteness {
public:
    struct TRules {
        std::chrono::milliseconds Interval = std::chrono::seconds(1);
        int Retries = 2;
        int GiveUpAfter = 5;
        std::chrono::milliseconds LongestBackOff = std::chrono::minutes(1);
        std::chrono::milliseconds LongestWait = std::chrono::minutes(10);
    };

    // A question the service was not asked, because it is closed; the message says why.
    class TNotAsked : public TException {
    public:
        using TException::TException;
    };

    TServicePoliteness(TRules rules, IWaitClock& clock, std::stop_token stop = {});

    // Asks one question: waits for the service's turn and runs request, which talks to the
    // service once; tries again as the rules say. Gives request's result, or throws its last
    // failure, or TNotAsked without running it, or TStopped.
    template <typename Request>
    auto Ask(const Request& request)
    {
        const std::lock_guard turn(FTurn);
        for (int attempt = 0;; ++attempt) {
            WaitForTurn();
            try {
                auto result = request();
                Answered();
                return result;
            } catch (const THttpsGet::TFailure& failure) {
                if (!TryAgainAfter(failure, attempt))
                    throw;
            } catch (const TStopped&) {
                throw; // the request was cut short: nothing the service did
            } catch (...) {
                FailedForGood();
                throw;
            }
        }
    }

private:
    void WaitForTurn();
    void Answered();
    bool TryAgainAfter(const THttpsGet::TFailure& failure, int attempt);
    void FailedForGood();
    void CountFailure();

    const TRules FRules;
    IWaitClock& FClock;
    const std::stop_token FStop;
    std::mutex FTurn; // held for a whole question; guards the fields below
    IWaitClock::TTimePoint FNextStart{};
    std::chrono::milliseconds FBackOff;
    int FFailedInARow = 0;
    QString FClosedBecause; // empty while the service is asked
};
