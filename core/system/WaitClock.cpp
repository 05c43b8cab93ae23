#include "core/system/WaitClock.h"

#include <condition_variable>
#include <mutex>

namespace {

class TSteadyWaitClock : public IWaitClock {
public:
    TTimePoint Now() override { return std::chrono::steady_clock::now(); }

    void SleepUntil(TTimePoint time, std::stop_token stop) override
    {
        // Nothing else ever wakes this wait: only the time or the stop request end it.
        std::mutex lock;
        std::condition_variable_any woken;
        std::unique_lock held(lock);
        woken.wait_until(held, stop, time, [] { return false; });
    }

    QDateTime CurrentDateTime() override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace

IWaitClock& SteadyWaitClock()
{
    static TSteadyWaitClock clock;
    return clock;
}
