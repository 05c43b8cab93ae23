/*
 * Tests WaitWithMessages, which waits a given number of milliseconds while handling events and
 * stops early once the global AppClosing flag is set. init resets that flag before every test,
 * because two tests set it and it would otherwise carry over.
 */
#include "app/support/WaitWithMessages.h"
#include "core/system/AppState.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class TestWaitWithMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { AppClosing = false; }

    void waitsWhileEventsAreHandled()
    {
        int handled = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++handled; });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        WaitWithMessages(300);
        const qint64 elapsed = clock.elapsed();
        // The wait must last at least the requested 300 ms, and a 20 ms ticker firing at least
        // five times shows that events were handled during it.
        QVERIFY2(elapsed >= 300 && elapsed < 1000, qPrintable(QString::number(elapsed)));
        QVERIFY2(handled >= 5, qPrintable(QString::number(handled)));
    }

    void endsAfterOnePassOnceClosing()
    {
        int passesAfterClosing = 0;
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [] { AppClosing = true; });
        QTimer counter;
        // counter fires on every loop pass and counts the passes seen after closer has set
        // AppClosing.
        connect(&counter, &QTimer::timeout, [&] { passesAfterClosing += AppClosing ? 1 : 0; });
        closer.start(50);
        counter.start(0);
        QElapsedTimer clock;
        clock.start();
        WaitWithMessages(5000);
        // Ending long before the 5000 ms requested shows that the flag cut the wait short.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // The pass that set the flag may be followed by nothing but the 10 ms sleep.
        QVERIFY(passesAfterClosing <= 1);
    }

    void alreadyClosingStillHandlesOnePass()
    {
        // With the flag already set on entry, the wait still handles one pass of events before it
        // returns.
        AppClosing = true;
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        WaitWithMessages(5000);
        QVERIFY(handled);
    }

    void zeroHandlesNoEvent()
    {
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        // A zero wait returns without running the pending zero-delay timer, which the explicit
        // processEvents then runs.
        WaitWithMessages(0);
        QVERIFY(!handled);
        QCoreApplication::processEvents();
        QVERIFY(handled);
    }
};

QTEST_GUILESS_MAIN(TestWaitWithMessages)
#include "tst_WaitWithMessages.moc"
