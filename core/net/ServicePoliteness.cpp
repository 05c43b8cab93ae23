/*
 * Keeps one service's state between questions: when the next request may start, the current
 * back-off, and how many questions failed in a row. Ask calls WaitForTurn before each try, then
 * Answered, TryAgainAfter or FailedForGood. Once FClosedBecause holds a reason, WaitForTurn
 * refuses every later question.
 */
#include "core/net/ServicePoliteness.h"

#include "core/net/RetryAfter.h"

#include <algorithm>
#include <utility>

TServicePoliteness::TServicePoliteness(TRules rules, IWaitClock& clock, std::stop_token stop)
    : FRules(rules), FClock(clock), FStop(std::move(stop)), FBackOff(rules.Interval)
{
}

void TServicePoliteness::WaitForTurn()
{
    if (FStop.stop_requested())
        throw TStopped();
    if (!FClosedBecause.isEmpty())
        throw TNotAsked(FClosedBecause);
    // Checked again after the sleep, because a stop request ends the wait early.
    FClock.SleepUntil(FNextStart, FStop);
    if (FStop.stop_requested())
        throw TStopped();
}

void TServicePoliteness::Answered()
{
    FNextStart = FClock.Now() + FRules.Interval;
    FBackOff = FRules.Interval;
    FFailedInARow = 0;
}

bool TServicePoliteness::TryAgainAfter(const THttpsGet::TFailure& failure, int attempt)
{
    // A 403 closes the service at once, without counting toward GiveUpAfter.
    if (failure.Status() == 403) {
        FNextStart = FClock.Now() + FRules.Interval;
        FClosedBecause = QStringLiteral("not asked: it refused an earlier request (%1)").arg(failure.Message());
        return false;
    }
    if (!failure.WorthRetrying()) {
        FailedForGood();
        return false;
    }
    std::chrono::milliseconds wait = FBackOff;
    // The wait is the larger of the back-off and Retry-After capped at LongestWait: with a 2 s
    // back-off and Retry-After of 120, the wait is 120 s.
    if (const auto asked = RetryAfterDelay(failure.RetryAfter(), FClock.CurrentDateTime()))
        wait = std::max<std::chrono::milliseconds>(wait,
                                                   std::min<std::chrono::milliseconds>(*asked, FRules.LongestWait));
    FNextStart = FClock.Now() + wait;
    // With a 1 s Interval, the waits run 1 s, 2 s, 4 s and so on, up to LongestBackOff.
    FBackOff = std::min(FBackOff * 2, FRules.LongestBackOff);
    if (attempt < FRules.Retries)
        return true;
    // The last try failed: the question counts as one failure, not one per try.
    CountFailure();
    return false;
}

void TServicePoliteness::FailedForGood()
{
    FNextStart = FClock.Now() + FRules.Interval;
    CountFailure();
}

void TServicePoliteness::CountFailure()
{
    ++FFailedInARow;
    if (FRules.GiveUpAfter > 0 && FFailedInARow >= FRules.GiveUpAfter)
        FClosedBecause = QStringLiteral("not asked any more: it failed %1 times in a row").arg(FFailedInARow);
}
