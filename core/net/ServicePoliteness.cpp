#include "core/net/ServicePoliteness.h"

#include "core/net/RetryAfter.h"

#include <algorithm>

TServicePoliteness::TServicePoliteness(TRules rules, IWaitClock& clock)
    : FRules(rules), FClock(clock), FBackOff(rules.Interval)
{
}

void TServicePoliteness::WaitForTurn()
{
    if (!FClosedBecause.isEmpty())
        throw TNotAsked(FClosedBecause);
    FClock.SleepUntil(FNextStart);
}

void TServicePoliteness::Answered()
{
    FNextStart = FClock.Now() + FRules.Interval;
    FBackOff = FRules.Interval;
    FFailedInARow = 0;
}

bool TServicePoliteness::TryAgainAfter(const THttpsGet::TFailure& failure, int attempt)
{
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
    if (const auto asked = RetryAfterDelay(failure.RetryAfter(), FClock.CurrentDateTime()))
        wait = std::max<std::chrono::milliseconds>(wait,
                                                   std::min<std::chrono::milliseconds>(*asked, FRules.LongestWait));
    FNextStart = FClock.Now() + wait;
    FBackOff = std::min(FBackOff * 2, FRules.LongestBackOff);
    if (attempt < FRules.Retries)
        return true;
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
