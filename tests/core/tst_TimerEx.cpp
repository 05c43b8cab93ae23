/*
 * Exercises TTimerEx, a timer with its own thread (start, isFinished) that hands each due tick to
 * a callback on the UI thread, with the timer as sender. The tests drive it through its Interval
 * and Enabled fields and start(), and pump the event loop with Pump so that ticks can be
 * delivered. They fix the one-shot rule: a tick clears Enabled, and only a callback that sets it
 * again repeats. They also cover the timing of the first tick, disarming, a throwing callback,
 * ticks never overlapping, and destruction returning quickly with no late tick.
 */
#include "app/support/TimerEx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Records the ticks of one timer, in milliseconds since the recorder was made.
struct TTickLog {
    // Started in the constructor; tests restart it just before arming, so ticks are measured from
    // the moment Enabled is set.
    QElapsedTimer Clock;
    std::vector<qint64> Ticks;
    // Holds the sender passed to the last tick, so a test can check that it is the timer itself.
    QObject* LastSender = nullptr;
    TTickLog() { Clock.start(); }
};

// Runs the event loop for at least the given time, in slices of up to 10 ms; ticks meant for this
// thread are only seen while it runs.
void Pump(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

class TestTimerEx : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TTimerEx> MakeTimer(TTickLog& log, bool rearm = false)
    {
        // The log is captured by reference, so it must outlive the timer. Every test declares the
        // log before the timer, so the timer is destroyed first.
        auto timer = std::make_unique<TTimerEx>([&log, rearm](QObject* sender) {
            log.Ticks.push_back(log.Clock.elapsed());
            log.LastSender = sender;
            // With rearm, the callback sets Enabled again through the sender, which turns the
            // one-shot timer into a repeating one.
            if (rearm)
                static_cast<TTimerEx*>(sender)->Enabled = true;
        });
        return timer;
    }

private Q_SLOTS:
    void disabledTimerNeverTicks()
    {
        TTickLog log;
        auto timer = MakeTimer(log);
        // An interval of 0 would fire at once if armed, so an empty log shows that Enabled at its
        // default keeps the timer quiet.
        timer->Interval = 0;
        timer->start();
        Pump(500);
        QVERIFY(log.Ticks.empty());
    }

    void enabledTimerTicksOnceAfterTheInterval()
    {
        TTickLog log;
        auto timer = MakeTimer(log);
        timer->Interval = 200;
        timer->start();
        Pump(250); // the thread has taken over the interval
        log.Clock.restart();
        timer->Enabled = true;
        Pump(1000);
        QCOMPARE(log.Ticks.size(), size_t(1)); // one-shot without re-arming
        // The upper bound of 600 ms leaves room for the checking step and event-loop latency
        // beyond the 200 ms interval.
        QVERIFY2(log.Ticks[0] >= 200 && log.Ticks[0] < 600, qPrintable(QString::number(log.Ticks[0])));
        QCOMPARE(log.LastSender, static_cast<QObject*>(timer.get()));
        // Enabled is cleared by the tick itself.
        QVERIFY(!timer->Enabled);
    }

    void newIntervalAndEnableTogetherArmWithTheNewInterval()
    {
        TTickLog log;
        auto timer = MakeTimer(log);
        // Interval stays at its default until now, so the 300 ms set together with Enabled must be
        // the value the tick uses.
        timer->start();
        Pump(150);
        log.Clock.restart();
        timer->Interval = 300;
        timer->Enabled = true;
        QTRY_COMPARE_WITH_TIMEOUT(log.Ticks.size(), size_t(1), 3000);
        // The first check takes the interval over, the next one arms with it.
        QVERIFY2(log.Ticks[0] >= 300 && log.Ticks[0] < 900, qPrintable(QString::number(log.Ticks[0])));
    }

    void disablingBeforeTheDueMomentPreventsTheTick()
    {
        TTickLog log;
        auto timer = MakeTimer(log);
        timer->Interval = 400;
        timer->start();
        Pump(150);
        timer->Enabled = true;
        Pump(200);
        // Disarming 200 ms after arming, before the 400 ms interval is up, must cancel the tick
        // for good, even though the loop then runs well past the due moment.
        timer->Enabled = false;
        Pump(800);
        QVERIFY(log.Ticks.empty());
    }

    void disableAndEnableBetweenChecksKeepsTheDueMoment()
    {
        TTickLog log;
        auto timer = MakeTimer(log);
        timer->Interval = 500;
        timer->start();
        Pump(150);
        log.Clock.restart();
        timer->Enabled = true;
        Pump(250);
        timer->Enabled = false;
        // Switching off and on again between checks does not count as a new arming. The tick must
        // still come near the first due moment of 500 ms, under 750 ms, rather than about 500 ms
        // after this point.
        timer->Enabled = true;
        QTRY_COMPARE_WITH_TIMEOUT(log.Ticks.size(), size_t(1), 3000);
        QVERIFY2(log.Ticks[0] < 750, qPrintable(QString::number(log.Ticks[0])));
    }

    void rearmingCallbackTicksRepeatedly()
    {
        TTickLog log;
        auto timer = MakeTimer(log, true);
        timer->Interval = 100;
        timer->start();
        timer->Enabled = true;
        Pump(1500);
        // At 100 ms per tick, 1500 ms allows many more than three ticks; the low bound only proves
        // that repetition happened.
        QVERIFY2(log.Ticks.size() >= 3, qPrintable(QString::number(log.Ticks.size())));
        for (size_t i = 1; i < log.Ticks.size(); ++i)
            QVERIFY(log.Ticks[i] - log.Ticks[i - 1] >= 100); // interval plus a check apart
    }

    void intervalOfZeroOrLessFiresAtTheFirstCheckAfterArming_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("zero") << 0;
        // A negative interval is treated like zero.
        QTest::newRow("negative") << -50;
    }
    void intervalOfZeroOrLessFiresAtTheFirstCheckAfterArming()
    {
        QFETCH(int, interval);
        TTickLog log;
        auto timer = MakeTimer(log);
        timer->Interval = interval;
        timer->start();
        Pump(150);
        log.Clock.restart();
        timer->Enabled = true;
        QTRY_COMPARE_WITH_TIMEOUT(log.Ticks.size(), size_t(1), 2000);
        QVERIFY2(log.Ticks[0] < 500, qPrintable(QString::number(log.Ticks[0])));
    }

    void ticksNeverOverlap()
    {
        int running = 0;
        int most = 0;
        int ticks = 0;
        TTimerEx* self = nullptr;
        TTimerEx timer([&](QObject*) {
            ++ticks;
            // running counts callbacks in progress and most records its peak. The peak must stay 1
            // although the callback re-arms and pumps events, which gives the timer a chance to
            // deliver another tick inside it.
            most = std::max(most, ++running);
            self->Enabled = true;
            Pump(300); // work that lets the UI thread handle other events meanwhile
            --running;
        });
        // self is set after construction because the lambda cannot name the timer it initializes;
        // no tick comes before start().
        self = &timer;
        timer.Interval = 0;
        timer.start();
        timer.Enabled = true;
        Pump(1500);
        QVERIFY(ticks >= 2);
        QCOMPARE(most, 1);
    }

    void failingCallbackEndsTheTimer()
    {
        int ticks = 0;
        TTimerEx* self = nullptr;
        TTimerEx timer([&](QObject*) {
            ++ticks;
            self->Enabled = true;
            // The callback re-arms before throwing, so a second tick would follow if the exception
            // did not end the timer. A tick count of 1 and a finished thread show that it does.
            throw std::runtime_error("tick failed");
        });
        self = &timer;
        timer.Interval = 0;
        timer.start();
        timer.Enabled = true;
        Pump(800);
        QCOMPARE(ticks, 1);
        QTRY_VERIFY(timer.isFinished());
    }

    void destroyingAnArmedTimerReturnsPromptly()
    {
        TTickLog log;
        auto timer = MakeTimer(log);
        // A 60 s interval keeps the timer armed and waiting throughout, and the destructor must
        // not wait for it to fall due.
        timer->Interval = 60000;
        timer->start();
        timer->Enabled = true;
        Pump(300);
        QElapsedTimer clock;
        clock.start();
        timer.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(log.Ticks.empty());
    }

    void destroyingANeverStartedTimerTicksNothing()
    {
        TTickLog log;
        auto timer = MakeTimer(log);
        timer->Enabled = true;
        timer->Interval = 0;
        timer.reset();
        Pump(200);
        QVERIFY(log.Ticks.empty());
    }

    void tickWaitingForTheUiThreadIsDroppedOnDestruction()
    {
        TTickLog log;
        auto timer = MakeTimer(log);
        timer->Interval = 0;
        timer->start();
        Pump(150);
        timer->Enabled = true;
        // msleep blocks this thread without handling events, so a due tick cannot be delivered
        // before reset. It must be dropped, not run by the Pump that follows.
        QThread::msleep(400); // the UI thread is busy while the tick falls due and waits
        QElapsedTimer clock;
        clock.start();
        timer.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        Pump(200);
        QVERIFY(log.Ticks.empty());
    }
};

QTEST_GUILESS_MAIN(TestTimerEx)
#include "tst_TimerEx.moc"
