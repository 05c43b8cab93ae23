#include "core/system/WaitClock.h"

#include <QTest>

#include <atomic>
#include <thread>

// The machine's clock: a sleep lasts until its time, unless a stop is requested.

using namespace std::chrono_literals;

class TestWaitClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sleepLastsUntilItsTime()
    {
        const IWaitClock::TTimePoint time = SteadyWaitClock().Now() + 20ms;
        std::stop_source stop;
        SteadyWaitClock().SleepUntil(time, stop.get_token());
        QVERIFY(SteadyWaitClock().Now() >= time);
    }

    // A wait of ten minutes that a stop request ends: were it slept through, the test would
    // run into CTest's time limit instead of passing.
    void stopEndsASleep_data()
    {
        QTest::addColumn<bool>("stopFirst"); // requested before the sleep begins, or during it
        QTest::newRow("stop requested during the sleep") << false;
        QTest::newRow("stop requested before the sleep") << true;
    }
    void stopEndsASleep()
    {
        QFETCH(bool, stopFirst);
        const IWaitClock::TTimePoint time = SteadyWaitClock().Now() + 10min;
        std::stop_source stop;
        if (stopFirst)
            stop.request_stop();
        std::atomic<bool> sleeping = false;
        std::jthread sleeper([&] {
            sleeping = true;
            SteadyWaitClock().SleepUntil(time, stop.get_token());
        });
        while (!sleeping)
            std::this_thread::yield();
        stop.request_stop();
        sleeper.join();
        QVERIFY(SteadyWaitClock().Now() < time);
    }
};

QTEST_GUILESS_MAIN(TestWaitClock)
#include "tst_WaitClock.moc"
