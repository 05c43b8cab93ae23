#include "core/system/WaitClock.h"

#include <thread>

namespace {

class TSteadyWaitClock : public IWaitClock {
public:
    TTimePoint Now() override { return std::chrono::steady_clock::now(); }
    void SleepUntil(TTimePoint time) override { std::this_thread::sleep_until(time); }
    QDateTime CurrentDateTime() override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace

IWaitClock& SteadyWaitClock()
{
    static TSteadyWaitClock clock;
    return clock;
}
