#pragma once

#include <QDateTime>

#include <chrono>
#include <stop_token>

// The clock that paced work reads and sleeps on. The program uses the machine's own
// (SteadyWaitClock); a test hands in one whose time only moves when told, so that rules
// about minutes of waiting are checked in no time.
class IWaitClock {
public:
    using TTimePoint = std::chrono::steady_clock::time_point;

    virtual ~IWaitClock() = default;
    // Monotonic time: changing the system's clock moves no wait.
    virtual TTimePoint Now() = 0;
    // Returns at the given time, at once when it has passed, and as soon as a stop is
    // requested: a run that ends does not sleep through a server's wait of minutes.
    virtual void SleepUntil(TTimePoint time, std::stop_token stop) = 0;
    // The calendar date and time in UTC, for waits a server states as a date.
    virtual QDateTime CurrentDateTime() = 0;
};

// The machine's monotonic clock and calendar; usable from every thread.
IWaitClock& SteadyWaitClock();
