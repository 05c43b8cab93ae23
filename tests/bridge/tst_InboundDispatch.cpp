/*
 * Drives TScriptGate from end to end: each URL is handed to CallEvent as a browser would start it,
 * and the result is read from a TTestReceiver. Claim checks, decoding, parsing and lookup failures
 * report from a worker, while conversion, the method and its before and after handlers run and
 * report on the receiver's thread. TBridgeFixture owns the receiver, the browser object and the
 * gate, and it records every error with the thread that reported it. Many cases finish with a
 * sentinel call. Calls arrive in the page's order, so once the sentinel is seen, everything
 * started before it has been handled. The comma locale from initTestCase applies to every case.
 */
#include "CommaLocale.h"
#include "TestReceiver.h"
#include "bridge/SG.ScriptGate.h"
#include "core/text/NumberText.h"

#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How the receiver records "tarvek:SetAddress(sentinel)"; it is removed before calls are compared.
const QString Sentinel = QStringLiteral("SetAddress(sentinel)");

// A bridge without gate on a test receiver; calls come in through CallEvent as a gate
// would start them. Errors are written down with the thread they were reported on.
class TBridgeFixture {
public:
    // Receiver and Browser are declared before Bridge, so they exist when the gate is built and,
    // since members are destroyed in reverse order, still exist while it is destroyed.
    explicit TBridgeFixture(QObject* iReceiver = nullptr)
        : Bridge(std::make_unique<TScriptGate>(iReceiver ? iReceiver : &Receiver, &Browser, QStringLiteral("tarvek")))
    {
        // The handler may run on either thread, so FLock guards FErrors. Comparing the current
        // thread with the receiver's thread picks the "ui: " or "worker: " tag. E is dereferenced,
        // so the handler expects a non-null exception.
        Bridge->SetOnCallError([this](TScriptGate*, const std::exception* E) {
            const bool onUiThread = QThread::currentThread() == Receiver.thread();
            std::lock_guard lock(FLock);
            FErrors += (onUiThread ? QStringLiteral("ui: ") : QStringLiteral("worker: ")) + MessageOf(*E);
        });
    }

    QStringList Errors() const
    {
        std::lock_guard lock(FLock);
        return FErrors;
    }
    // Goes through TOpenScriptGate to reach CallEvent, the entry a gate would use for a page URL.
    void Call(const QString& iURL) { TOpenScriptGate(*Bridge).CallEvent(iURL); }

    // Starts the call and then a harmless one; waits until that one and what is expected
    // have come, then a little longer for anything unexpected.
    bool CallAndSettle(const QString& iURL, qsizetype iCalls, qsizetype iErrors)
    {
        // The sentinel is started after the URL, so seeing it means the URL's call and errors have
        // already come.
        Call(iURL);
        Call(QStringLiteral("tarvek:SetAddress(sentinel)"));
        const bool settled = QTest::qWaitFor(
            [&] {
                const QStringList calls = Receiver.Calls();
                // The sentinel is among the receiver's calls, so more than iCalls are needed;
                // errors must reach at least iErrors. A timeout after 20 s returns false.
                return calls.contains(Sentinel) && calls.size() > iCalls && Errors().size() >= iErrors;
            },
            20000);
        // The extra 50 ms lets a call or error that should not happen arrive, so the comparisons
        // that follow can see it.
        QTest::qWait(50);
        return settled;
    }
    QStringList CallsBesideSentinel() const
    {
        QStringList calls = Receiver.Calls();
        // removeOne takes out only the first sentinel, so a second one would still show up in the
        // comparison.
        calls.removeOne(Sentinel);
        return calls;
    }

    TTestReceiver Receiver;
    QObject Browser;
    std::unique_ptr<TScriptGate> Bridge;

private:
    // Mutable so the const Errors can lock it.
    mutable std::mutex FLock;
    QStringList FErrors;
};

// Expected record of a SetLatLon call. Each number is narrowed to float first, so rows match how a
// Single value is written rather than the page's digits.
QString LatLon(float iLat, float iLon)
{
    return QStringLiteral("SetLatLon(%1,%2)").arg(NumberToText(iLat), NumberToText(iLon));
}

} // namespace

class TestInboundDispatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case runs under a locale whose decimal point is ",": the page writes ".".
    void initTestCase()
    {
        QVERIFY2(FCommaLocale.Build(), qPrintable(FCommaLocale.Error()));
        QVERIFY(FCommaLocale.UseInThisProcess());
    }

    // Each row lists the receiver calls and errors expected from one URL. Conversion failures,
    // such as a Boolean given a word or a value beyond Single, appear with "ui: " because they
    // come while invoking. Lookup, count and "not converted" failures appear with "worker: ".
    void dispatchesPageCalls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("errors");
        const QStringList none;
        const QString mismatch = QStringLiteral("worker: Parameter count mismatch.");
        QTest::newRow("two numbers as Single")
            << "tarvek:SetLatLon(35.681236,139.767125)" << QStringList{LatLon(35.681236f, 139.767125f)} << none;
        QTest::newRow("name case and spaces")
            << "tarvek:setlatlon( 35.5 , 139.5 )" << QStringList{LatLon(35.5f, 139.5f)} << none;
        QTest::newRow("encoded spaces") << "tarvek:SetLatLon(%2035.5%20,%20139.5%20)"
                                        << QStringList{LatLon(35.5f, 139.5f)} << none;
        QTest::newRow("single quotes") << "tarvek:SetAddress('Tokyo')" << QStringList{"SetAddress(Tokyo)"} << none;
        QTest::newRow("encoded double quotes")
            << "tarvek:SetAddress(%22it%22%22s%22)" << QStringList{"SetAddress(it\"s)"} << none;
        QTest::newRow("UTF-8 escapes") << "tarvek:SetAddress(%E6%9D%B1%E4%BA%AC)"
                                       << QStringList{QStringLiteral("SetAddress(東京)")} << none;
        QTest::newRow("code unit escapes")
            << "tarvek:SetAddress(%u6771%U4EAC)" << QStringList{QStringLiteral("SetAddress(東京)")} << none;
        QTest::newRow("malformed escape gives nothing")
            << "tarvek:SetAddress(a%zzb)" << QStringList{"SetAddress(ab)"} << none;
        QTest::newRow("plus stays") << "tarvek:SetAddress(a+b)" << QStringList{"SetAddress(a+b)"} << none;
        QTest::newRow("empty quotes give empty text")
            << "tarvek:SetAddress(\"\")" << QStringList{"SetAddress()"} << none;
        QTest::newRow("trailing semicolon in the argument")
            << "tarvek:SetAddress(a ;)" << QStringList{"SetAddress(a)"} << none;
        QTest::newRow("first of two same names") << "tarvek:SETADDRESS(x)" << QStringList{"SetAddress(x)"} << none;
        // The empty piece is dropped before counting, so two arguments meet SetLatLon's two
        // parameters.
        QTest::newRow("empty piece vanishes") << "tarvek:SetLatLon(1,,2)" << QStringList{LatLon(1, 2)} << none;
        QTest::newRow("missing final bracket") << "tarvek:SetLatLon(1,2" << QStringList{LatLon(1, 2)} << none;
        // An unreadable Integer becomes 0 without an error, unlike the unreadable Float further
        // down.
        QTest::newRow("integer not a number is 0") << "tarvek:SetCount(abc)" << QStringList{"SetCount(0)"} << none;
        QTest::newRow("integer hexadecimal") << "tarvek:SetCount($1F)" << QStringList{"SetCount(31)"} << none;
        QTest::newRow("Boolean word") << "tarvek:SetFlag(TRUE)" << QStringList{"SetFlag(true)"} << none;
        QTest::newRow("Boolean number") << "tarvek:SetFlag(0)" << QStringList{"SetFlag(false)"} << none;
        QTest::newRow("Boolean other word fails in the call")
            << "tarvek:SetFlag(maybe)" << none << QStringList{"ui: A text value cannot be passed as Boolean."};
        QTest::newRow("beyond Single fails in the call")
            << "tarvek:SetLatLon(1E39,1)" << none << QStringList{"ui: 1E39 is out of the range of Single."};
        // "()" yields no piece at all, so SetAddress's one parameter gets no argument.
        QTest::newRow("empty argument vanishes") << "tarvek:SetAddress()" << none << QStringList{mismatch};
        // %2C is decoded before splitting, so it makes two empty pieces, both dropped, and the
        // count is wrong.
        QTest::newRow("encoded comma splits") << "tarvek:SetAddress(%2C)" << none << QStringList{mismatch};
        QTest::newRow("two for one") << "tarvek:SetAddress(a,b)" << none << QStringList{mismatch};
        QTest::newRow("semicolon piece") << "tarvek:SetLatLon(1,2);" << none << QStringList{mismatch};
        QTest::newRow("text after the bracket") << "tarvek:SetAddress(1)x" << none << QStringList{mismatch};
        QTest::newRow("method not found") << "tarvek:Nope(1)" << none << QStringList{"worker: Method not found: Nope"};
        QTest::newRow("empty name") << "tarvek:(1)" << none << QStringList{"worker: Method not found: "};
        // The argument number counts from 1, and the raw piece is quoted after it.
        QTest::newRow("not a number is reported")
            << "tarvek:SetLatLon(x,1)" << none
            << QStringList{"worker: Argument not converted: SetLatLon argument 1: x"};
        QTest::newRow("second argument not a number")
            << "tarvek:SetLatLon(1,1.5.5)" << none
            << QStringList{"worker: Argument not converted: SetLatLon argument 2: 1.5.5"};
        // Nothing follows the scheme, so there is no call and no report.
        QTest::newRow("scheme alone ends silently") << "tarvek:" << none << none;
        // The URL is decoded before the scheme is checked, so the escape at the start counts as
        // part of "tarvek".
        QTest::newRow("claimed once decoded") << "%74arvek:SetAddress(x)" << QStringList{"SetAddress(x)"} << none;
        // The scheme match is case-sensitive: "TARVEK" is neither called nor reported.
        QTest::newRow("other scheme is not claimed") << "TARVEK:SetAddress(x)" << none << none;
    }
    void dispatchesPageCalls()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, errors);
        TBridgeFixture fixture;
        // False means the sentinel, or the expected calls and errors, did not arrive in time.
        QVERIFY(fixture.CallAndSettle(url, calls.size(), errors.size()));
        QCOMPARE(fixture.CallsBesideSentinel(), calls);
        QCOMPARE(fixture.Errors(), errors);
        // Every method call was made on the receiver's own thread.
        QCOMPARE(fixture.Receiver.CallsOffOwnThread(), 0);
    }

    // Calls that come close together reach the receiver as the page made them, lookup
    // failures in their place among them.
    void callsAreMadeInThePagesOrder()
    {
        // 300 calls in a cycle of four kinds. Every fourth call has an unknown name, so its lookup
        // error has to stay in place among the successful calls.
        TBridgeFixture fixture;
        QStringList expectedCalls;
        QStringList expectedErrors;
        for (int i = 0; i < 300; ++i) {
            switch (i % 4) {
            case 0:
                fixture.Call(QStringLiteral("tarvek:SetCount(%1)").arg(i));
                expectedCalls << QStringLiteral("SetCount(%1)").arg(i);
                break;
            case 1:
                fixture.Call(QStringLiteral("tarvek:SetLatLon(%1,1)").arg(i));
                expectedCalls << LatLon(float(i), 1);
                break;
            case 2:
                // Joined rather than passed through arg, because the escape's own "%9" would look
                // like a placeholder to QString::arg.
                fixture.Call(QStringLiteral("tarvek:SetAddress(%E6%9D%B1") + QString::number(i) + u')');
                expectedCalls << QStringLiteral("SetAddress(東%1)").arg(i);
                break;
            default:
                fixture.Call(QStringLiteral("tarvek:Nope%1()").arg(i));
                expectedErrors << QStringLiteral("worker: Method not found: Nope%1").arg(i);
                break;
            }
        }
        // Waits for the count first, then compares the whole list in order. Errors are compared
        // with QTRY since they may still be arriving.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.Receiver.Calls().size(), expectedCalls.size(), 20000);
        QCOMPARE(fixture.Receiver.Calls(), expectedCalls);
        QTRY_COMPARE(fixture.Errors(), expectedErrors);
    }

    // A call runs to its end before the next one starts, even when it waits for events.
    void nextCallWaitsForTheOneBefore()
    {
        // qWait spins the event loop inside the first call, so the calls queued meanwhile could be
        // delivered inside it. The expected order shows they are held until it returns.
        TBridgeFixture fixture;
        QStringList order;
        fixture.Receiver.OnCall = [&](const QString& iCall) {
            order << iCall + QStringLiteral(" begins");
            if (iCall == u"SetCount(1)")
                QTest::qWait(200); // the calls after it arrive meanwhile
            order << iCall + QStringLiteral(" ends");
        };
        for (int i = 1; i <= 3; ++i)
            fixture.Call(QStringLiteral("tarvek:SetCount(%1)").arg(i));
        QTRY_COMPARE(order.size(), 6);
        QCOMPARE(order,
                 (QStringList{"SetCount(1) begins", "SetCount(1) ends", "SetCount(2) begins", "SetCount(2) ends",
                              "SetCount(3) begins", "SetCount(3) ends"}));
    }

    void commaLocaleTakesThePagesPoint()
    {
        // Confirms the C library really uses a comma, so the point-only reading below means
        // something.
        QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral(","));
        TBridgeFixture fixture;
        QVERIFY(fixture.CallAndSettle(QStringLiteral("tarvek:SetLatLon(35.681236,139.767125)"), 1, 0));
        const QStringList calls = fixture.CallsBesideSentinel();
        QCOMPARE(calls, QStringList{LatLon(35.681236f, 139.767125f)});
        // The pattern requires points in the recorded call, so neither reading nor writing the
        // numbers took the locale's comma.
        QVERIFY2(QRegularExpression(QStringLiteral("^SetLatLon\\(35\\.\\d+,139\\.\\d+\\)$")).match(calls[0]).hasMatch(),
                 qPrintable(calls[0]));
        QCOMPARE(fixture.Errors(), QStringList{});
    }

    void receiverWithoutMethodsIsReported()
    {
        // TPlainReceiver gives the gate no methods to find, so even a known name fails; the worker
        // reports it with the class name appended.
        TPlainReceiver plain;
        TBridgeFixture fixture(&plain);
        fixture.Call(QStringLiteral("tarvek:SetAddress(x)"));
        QTRY_COMPARE(fixture.Errors(), QStringList{"worker: Target type not found:TPlainReceiver"});
    }

    void checkEventClaimsForTheWorkerToo()
    {
        // OnCheckUrl runs on the workers, so asked needs its own mutex. Setting ioDone claims a
        // URL whatever its scheme. When it stays false the scheme check still applies: the
        // sentinel contains 'A' and arrives anyway.
        TBridgeFixture fixture;
        std::mutex askedLock;
        QStringList asked;
        fixture.Bridge->SetOnCheckUrl([&](TScriptGate*, const QString& iUrl, bool& ioDone) {
            std::lock_guard lock(askedLock);
            asked += iUrl; // only the workers ask here, after decoding
            ioDone = !iUrl.contains(u'A');
        });
        // As many characters as the scheme and its colon have are cut off, whatever claimed the URL.
        fixture.Call(QStringLiteral("zzzzzz:SetCount(1)"));
        QTRY_COMPARE(fixture.Receiver.Calls(), QStringList{"SetCount(1)"});
        // "about:" is six characters, but seven are still cut, the same as for "tarvek:", so the
        // name loses its "S" and becomes "etCount".
        fixture.Call(QStringLiteral("about:SetCount(2)"));
        QTRY_COMPARE(fixture.Errors(), QStringList{"worker: Method not found: etCount"});
        // The one error expected is the earlier "etCount" error. "%41" decodes to "about:A", which
        // contains 'A' and is not tarvek, so it is neither called nor reported.
        QVERIFY(fixture.CallAndSettle(QStringLiteral("about:%41"), 0, 1));
        QCOMPARE(fixture.CallsBesideSentinel(), QStringList{"SetCount(1)"});
        std::lock_guard lock(askedLock);
        // Sorted because workers may ask in any order. The sentinel is there too, so every URL
        // reaches the handler once decoded.
        asked.sort();
        QCOMPARE(asked,
                 (QStringList{"about:A", "about:SetCount(2)", "tarvek:SetAddress(sentinel)", "zzzzzz:SetCount(1)"}));
    }

    void eventsSurroundTheCall()
    {
        // Both handlers receive the gate itself as sender; anything else is recorded as "?".
        TBridgeFixture fixture;
        QStringList order;
        fixture.Bridge->SetOnBeforeCalled(
            [&](TScriptGate* Sender) { order += Sender == fixture.Bridge.get() ? "before" : "?"; });
        fixture.Bridge->SetOnAfterCalled(
            [&](TScriptGate* Sender) { order += Sender == fixture.Bridge.get() ? "after" : "?"; });
        fixture.Receiver.OnCall = [&](const QString& iCall) { order += iCall; };
        fixture.Call(QStringLiteral("tarvek:SetCount(7)"));
        QTRY_COMPARE(order, (QStringList{"before", "SetCount(7)", "after"}));
    }

    // An exception from any step stops the steps after it. It reaches OnCallError on the UI thread
    // with its own message, and each row lists the steps that were seen.
    void failureSkipsTheRestAndIsReportedOnTheUiThread_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("before") << "before" << QStringList{"before"};
        QTest::newRow("method") << "method" << QStringList{"before", "SetCount(7)"};
        QTest::newRow("after") << "after" << QStringList{"before", "SetCount(7)", "after"};
    }
    void failureSkipsTheRestAndIsReportedOnTheUiThread()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, order);
        TBridgeFixture fixture;
        QStringList seen;
        const auto step = [&](const QString& iStep) {
            seen += iStep;
            if (iStep == failing)
                throw TException(iStep + QStringLiteral(" failed"));
        };
        fixture.Bridge->SetOnBeforeCalled([&](TScriptGate*) { step(QStringLiteral("before")); });
        fixture.Bridge->SetOnAfterCalled([&](TScriptGate*) { step(QStringLiteral("after")); });
        fixture.Receiver.OnCall = [&](const QString& iCall) {
            seen += iCall;
            if (failing == QStringLiteral("method"))
                throw TException(QStringLiteral("method failed"));
        };
        fixture.Call(QStringLiteral("tarvek:SetCount(7)"));
        QTRY_COMPARE(fixture.Errors(), QStringList{QStringLiteral("ui: ") + failing + QStringLiteral(" failed")});
        QCOMPARE(seen, order);
    }

    void destroyingTheBridgeDropsCallsInFlight_data()
    {
        QTest::addColumn<int>("callsBeforeDestruction");
        QTest::newRow("none reached the UI thread") << 0;
        QTest::newRow("some reached the UI thread") << 5;
    }
    // 200 calls are queued, and the gate is destroyed either at once or inside the method call
    // that makes the count reach callsBeforeDestruction. After that, no method runs and no error
    // is reported for the calls still queued.
    void destroyingTheBridgeDropsCallsInFlight()
    {
        QFETCH(int, callsBeforeDestruction);
        // On the heap so it can be destroyed at the end, after the checks.
        auto receiver = std::make_unique<TTestReceiver>();
        QObject browser;
        auto bridge = std::make_unique<TScriptGate>(receiver.get(), &browser, QStringLiteral("tarvek"));
        std::atomic<int> errors{0};
        bridge->SetOnCallError([&](TScriptGate*, const std::exception*) { ++errors; });
        int callsAfterDestruction = 0;
        receiver->OnCall = [&](const QString&) {
            // A method call that finds the gate gone came after destruction and is counted.
            if (!bridge)
                ++callsAfterDestruction;
            else if (receiver->Calls().size() == callsBeforeDestruction)
                bridge.reset(); // while the other calls are still on their way
        };
        for (int i = 0; i < 200; ++i)
            TOpenScriptGate(*bridge).CallEvent(QStringLiteral("tarvek:SetLatLon(%1,1)").arg(i));
        if (callsBeforeDestruction == 0)
            bridge.reset();
        // Waits until the destruction has happened on the event loop, then gives stray calls 300
        // ms to show up.
        QTRY_VERIFY(!bridge);
        QTest::qWait(300);
        QCOMPARE(receiver->Calls().size(), callsBeforeDestruction);
        QCOMPARE(callsAfterDestruction, 0);
        QCOMPARE(errors.load(), 0);
        // Anything that still came now would reach a destroyed receiver.
        receiver.reset();
        QTest::qWait(100);
    }

    // What runs on the UI thread may destroy the bridge; nothing of the call runs after that.
    void callStepMayDestroyTheBridge_data()
    {
        QTest::addColumn<QString>("destroyer");
        QTest::addColumn<int>("methodCalls");
        QTest::newRow("the method") << "method" << 1;
        QTest::newRow("the before-call handler") << "before" << 0;
    }
    // Two calls are queued, and the handler named by the row destroys the gate from inside the
    // first one. The after handler never runs, the second call never reaches the receiver, and
    // nothing is reported.
    void callStepMayDestroyTheBridge()
    {
        QFETCH(QString, destroyer);
        QFETCH(int, methodCalls);
        TBridgeFixture fixture;
        bool after = false;
        fixture.Bridge->SetOnAfterCalled([&](TScriptGate*) { after = true; });
        if (destroyer == u"before")
            fixture.Bridge->SetOnBeforeCalled([&](TScriptGate*) { fixture.Bridge.reset(); });
        else
            fixture.Receiver.OnCall = [&](const QString&) { fixture.Bridge.reset(); };
        fixture.Call(QStringLiteral("tarvek:SetCount(1)"));
        fixture.Call(QStringLiteral("tarvek:SetCount(2)"));
        QTRY_VERIFY(!fixture.Bridge);
        QTest::qWait(100);
        QCOMPARE(fixture.Receiver.Calls().size(), methodCalls);
        QVERIFY(!after);
        QCOMPARE(fixture.Errors(), QStringList{});
    }

    // Closing waits for a claim test that the worker is running, so that nothing of the bridge
    // is in use once it returns; afterwards no call is claimed or made, and scripts get the
    // answer of a bridge without a gate.
    void closeWaitsForTheWorker()
    {
        // The check handler blocks a worker until a separate thread releases it 200 ms later, and
        // Close is called in that window. left must already be true when Close returns.
        TBridgeFixture fixture;
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        std::atomic<bool> left{false};
        std::atomic<int> checks{0};
        fixture.Bridge->SetOnCheckUrl([&](TScriptGate*, const QString&, bool&) {
            ++checks;
            std::unique_lock held(lock);
            entered = true;
            changed.notify_all();
            // Holds the worker inside the claim check until released, so Close overlaps a running
            // check.
            changed.wait(held, [&] { return released; });
            left = true;
        });
        fixture.Call(QStringLiteral("tarvek:SetAddress(first)"));
        {
            std::unique_lock held(lock);
            // Close must not start before the worker is inside the handler, or the overlap would
            // not be checked.
            changed.wait(held, [&] { return entered; });
        }
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::lock_guard held(lock);
            released = true;
            changed.notify_all();
        });
        fixture.Bridge->Close();
        // Read right after Close returns, before the releaser is joined, so it shows whether the
        // handler had finished by then.
        const bool leftBeforeCloseReturned = left;
        // Joined before QVERIFY can return early; destroying a joinable std::thread would call
        // std::terminate.
        releaser.join();
        QVERIFY(leftBeforeCloseReturned);

        // After Close, a new call is not even checked, which is why checks stays at 1.
        fixture.Call(QStringLiteral("tarvek:SetAddress(second)"));
        QString result = QStringLiteral("unset");
        fixture.Bridge->CallScript(QStringLiteral("getMarkerPos()"), [&](const QString& iResult) { result = iResult; });
        // The result is compared without waiting, so CallScript answered with an empty string
        // during the call itself.
        QCOMPARE(result, QString());
        // A second Close on an already closed gate is allowed.
        fixture.Bridge->Close();
        QTest::qWait(100);
        QCOMPARE(checks.load(), 1);
        // The first call, still being checked while Close ran, was never made either.
        QCOMPARE(fixture.Receiver.Calls(), QStringList());
        QCOMPARE(fixture.Errors(), QStringList());
        fixture.Bridge.reset();
    }

private:
    // A member, so the locale built in initTestCase exists for every case that follows.
    TCommaLocale FCommaLocale;
};

// Runs the cases under a QCoreApplication, whose event loop the queued calls need.
QTEST_GUILESS_MAIN(TestInboundDispatch)
#include "tst_InboundDispatch.moc"
