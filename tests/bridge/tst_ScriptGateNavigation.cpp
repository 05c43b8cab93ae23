/*
 * Drives a real web page through navigations and checks what reaches a recording receiver. One
 * fixture, built in initTestCase and shared by all slots, holds the receiver, the view and the
 * bridge; the bridge's error and check events write into lists under a mutex, and init clears all
 * records before each slot. GoAndSettle makes the page navigate by location, link or frame and
 * follows with a sentinel call, so a slot knows the navigation has been handled. The slots cover
 * argument parsing and decoding, the check event's kept answer, the page staying loaded, unclaimed
 * navigations, a failing check event and destroying the bridge during a burst.
 */
#include "TestReceiver.h"
#include "WebEngineTest.h"
#include "core/text/NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <mutex>

namespace {

// A harmless call sent after each navigation; GoAndSettle waits for it, and CallsBesideSentinel
// drops it from the comparison.
const QString Sentinel = QStringLiteral("SetAddress(sentinel)");

// The values pass through float before NumberToText, so the expected text carries float rounding
// rather than the digits written in the URL.
QString LatLon(float iLat, float iLon)
{
    return QStringLiteral("SetLatLon(%1,%2)").arg(NumberToText(iLat), NumberToText(iLon));
}

// The test page with a bridge whose receiver writes its calls down. Its check event
// also claims URLs under qrc:/x/ and writes down every URL it is asked about.
class TNavigationFixture {
public:
    TNavigationFixture()
    {
        Bridge = std::make_unique<TScriptGate>(&Receiver, &View, QStringLiteral("tarvek"));
        Bridge->SetOnCallError([this](TScriptGate*, const std::exception* E) {
            std::lock_guard lock(FLock);
            FErrors += MessageOf(*E);
        });
        // Records each URL before answering, so Asked() lists every question the bridge put to the
        // event.
        Bridge->SetOnCheckUrl([this](TScriptGate*, const QString& iUrl, bool& ioDone) {
            std::lock_guard lock(FLock);
            FAsked += iUrl;
            ioDone = iUrl.startsWith(QStringLiteral("qrc:/x/"));
        });
    }

    // Both getters return copies taken under the lock, so callers can read them while the events
    // keep appending.
    QStringList Errors() const
    {
        std::lock_guard lock(FLock);
        return FErrors;
    }
    QStringList Asked() const
    {
        std::lock_guard lock(FLock);
        return FAsked;
    }

    // Makes the page navigate to iURL: by its location, a link or a frame.
    void Go(const QString& iURL, const QString& iHow)
    {
        // Builds the JSON array [iURL, iHow] so both strings reach the page's go function as
        // properly quoted script literals, whatever characters the URL holds.
        const QString arguments = QString::fromUtf8(
            QJsonDocument(QJsonArray{iURL, iHow}).toJson(QJsonDocument::Compact));
        RunInPage(View.page(), QStringLiteral("go.apply(null, %1)").arg(arguments));
    }

    // Navigates, waits until the bridge has seen it, then sends a harmless call and waits
    // for that and for what is expected, and a little longer for anything unexpected.
    bool GoAndSettle(const QString& iURL, const QString& iHow, qsizetype iCalls, qsizetype iErrors)
    {
        // Counting the questions first lets the wait below notice the bridge's first look at this
        // navigation; if that never comes, the slot fails instead of checking stale records.
        const qsizetype asked = Asked().size();
        Go(iURL, iHow);
        if (!WaitUntil([&] { return Asked().size() > asked; }))
            return false;
        // The sentinel takes the same way as the navigation under test.
        Go(QStringLiteral("tarvek:SetAddress(sentinel)"), iHow);
        const bool settled = WaitUntil([&] {
            const QStringList calls = Receiver.Calls();
            // calls.size() > iCalls counts the sentinel on top of the expected calls: one expected
            // SetLatLon needs two recorded calls.
            return calls.contains(Sentinel) && calls.size() > iCalls && Errors().size() >= iErrors;
        });
        // With a condition that never holds, WaitUntil only waits out its timeout, leaving time
        // for late unexpected calls or errors.
        WaitUntil([] { return false; }, 50);
        return settled;
    }
    QStringList CallsBesideSentinel() const
    {
        QStringList calls = Receiver.Calls();
        calls.removeAll(Sentinel);
        return calls;
    }
    void Clear()
    {
        Receiver.Clear();
        std::lock_guard lock(FLock);
        FErrors.clear();
        FAsked.clear();
    }

    TTestReceiver Receiver;
    QWebEngineView View;
    std::unique_ptr<TScriptGate> Bridge;

private:
    // Mutable so the const getters can lock it.
    mutable std::mutex FLock;
    QStringList FErrors;
    QStringList FAsked;
};

} // namespace

class TestScriptGateNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        FFixture = std::make_unique<TNavigationFixture>();
        QVERIFY(LoadTestPage(FFixture->View));
    }
    void init() { FFixture->Clear(); }
    void cleanupTestCase() { FFixture.reset(); }

    void pageCallsReachTheReceiver_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("errors");
        const QStringList none;
        const QStringList mismatch{"Parameter count mismatch."};
        // Each of these rows runs once for each way of navigating.
        for (const char* how : {"location", "link", "frame"}) {
            const auto row = [how](const char* name) -> QTestData& { return QTest::addRow("%s: %s", how, name); };
            row("numbers") << how << "tarvek:SetLatLon(35.681236,139.767125)"
                           << QStringList{LatLon(35.681236f, 139.767125f)} << none;
            // The method name matches in any letter case, and blanks around arguments are dropped.
            row("spaces and name case") << how << "tarvek:setlatlon( 35.5 , 139.5 )"
                                        << QStringList{LatLon(35.5f, 139.5f)} << none;
            row("UTF-8 escapes") << how << "tarvek:SetAddress(%E6%9D%B1%E4%BA%AC)"
                                 << QStringList{QStringLiteral("SetAddress(東京)")} << none;
            row("method not found") << how << "tarvek:Nope(1)" << none << QStringList{"Method not found: Nope"};
        }
        // The remaining rows use links only.
        const auto row = [](const char* name) -> QTestData& { return QTest::addRow("link: %s", name); };
        row("raw non-ASCII") << "link" << QStringLiteral("tarvek:SetAddress(東京)")
                             << QStringList{QStringLiteral("SetAddress(東京)")} << none;
        // %uXXXX escapes are read as UTF-16 code units, with u or U and hex digits in either case.
        row("code unit escapes") << "link"
                                 << "tarvek:SetAddress(%u6771%u4EAC)" << QStringList{QStringLiteral("SetAddress(東京)")}
                                 << none;
        row("code unit escapes, upper case")
            << "link"
            << "tarvek:SetAddress(%U6771)" << QStringList{QStringLiteral("SetAddress(東)")} << none;
        row("lower-case hex") << "link"
                              << "tarvek:SetAddress(%e6%9d%b1%u4eac)" << QStringList{QStringLiteral("SetAddress(東京)")}
                              << none;
        // An encoded percent decodes to a plain percent and is not decoded again, even when hex
        // digits follow: %2541 gives %41, not A.
        row("encoded percent before upper-case hex")
            << "link"
            << "tarvek:SetAddress(%2541%25E6)" << QStringList{"SetAddress(%41%E6)"} << none;
        row("encoded percent stays a percent")
            << "link"
            << "tarvek:SetAddress(50%25off)" << QStringList{"SetAddress(50%off)"} << none;
        // A percent not followed by hex digits stays in the text as it is.
        row("stray percent arrives as text") << "link"
                                             << "tarvek:SetAddress(a%zzb)" << QStringList{"SetAddress(a%zzb)"} << none;
        // Single quotes around an argument are removed; inside double quotes, blanks are kept and
        // a doubled double quote yields one.
        row("single quotes") << "link"
                             << "tarvek:SetAddress('Tokyo')" << QStringList{"SetAddress(Tokyo)"} << none;
        row("double quotes with blanks") << "link"
                                         << "tarvek:SetAddress(\" a \"\"b\"\" \")"
                                         << QStringList{"SetAddress( a \"b\" )"} << none;
        row("empty quotes") << "link"
                            << "tarvek:SetAddress(\"\")" << QStringList{"SetAddress()"} << none;
        row("plus stays") << "link"
                          << "tarvek:SetAddress(a+b)" << QStringList{"SetAddress(a+b)"} << none;
        // An unquoted empty argument counts as none, so the one-argument method reports a count
        // mismatch, whereas "" above passes one empty argument.
        row("empty argument vanishes") << "link"
                                       << "tarvek:SetAddress()" << none << mismatch;
        // A trailing semicolon is not ignored; the call fails with the same count mismatch.
        row("semicolon piece") << "link"
                               << "tarvek:SetLatLon(1,2);" << none << mismatch;
        row("two for one") << "link"
                           << "tarvek:SetAddress(a,b)" << none << mismatch;
        // Arguments are numbered from 1 in the message: x, the first argument of SetLatLon, is
        // argument 1.
        row("not a number is reported") << "link"
                                        << "tarvek:SetLatLon(x,1)" << none
                                        << QStringList{"Argument not converted: SetLatLon argument 1: x"};
        // An integer argument that is not a number arrives as 0 with no error, unlike the float
        // case above.
        row("integer not a number is 0") << "link"
                                         << "tarvek:SetCount(abc)" << QStringList{"SetCount(0)"} << none;
        // The scheme with nothing after it yields neither a call nor an error.
        row("scheme alone ends silently") << "link"
                                          << "tarvek:" << none << none;
        // A URL outside the scheme that the check event claims is run as a call as well.
        row("claimed by the check event") << "link"
                                          << "qrc:/x/SetCount(5)" << QStringList{"SetCount(5)"} << none;
    }
    void pageCallsReachTheReceiver()
    {
        QFETCH(QString, how);
        QFETCH(QString, url);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, errors);
        QVERIFY(FFixture->GoAndSettle(url, how, calls.size(), errors.size()));
        QCOMPARE(FFixture->CallsBesideSentinel(), calls);
        QCOMPARE(FFixture->Errors(), errors);
        // Every call reached the receiver on the receiver's own thread.
        QCOMPARE(FFixture->Receiver.CallsOffOwnThread(), 0);
        // A claimed navigation never leaves the test page.
        QCOMPARE(FFixture->View.url(), TestPageUrl());
    }

    void checkEventIsAskedOnceForTheNavigationAndTheCall()
    {
        const QString url = QStringLiteral("qrc:/x/SetCount(6)");
        FFixture->Go(url, QStringLiteral("link"));
        QVERIFY(WaitUntil([&] { return FFixture->Receiver.Calls() == QStringList{"SetCount(6)"}; }));
        // The gate's claim and the worker's own share the kept answer.
        QCOMPARE(FFixture->Asked(), QStringList{url});
    }

    // A page variable set before the navigation is still there afterwards, showing the claimed
    // navigation did not reload the page.
    void pageSurvivesAClaimedNavigation()
    {
        RunInPage(FFixture->View.page(), QStringLiteral("kept = 'still here'"));
        FFixture->Go(QStringLiteral("tarvek:SetAddress(x)"), QStringLiteral("location"));
        QVERIFY(WaitUntil([&] { return FFixture->Receiver.Calls() == QStringList{"SetAddress(x)"}; }));
        QCOMPARE(RunInPage(FFixture->View.page(), QStringLiteral("kept")).toString(), QStringLiteral("still here"));
        QCOMPARE(FFixture->View.url(), TestPageUrl());
    }

    // A URL that is neither of the scheme nor claimed by the event loads normally after one
    // question to the event. The test page is loaded again at the end so later slots start from
    // it.
    void otherNavigationsProceed()
    {
        const QUrl other(QStringLiteral("qrc:/pages/bridge.html?other"));
        QSignalSpy loaded(FFixture->View.page(), &QWebEnginePage::loadFinished);
        FFixture->Go(other.toString(), QStringLiteral("location"));
        QVERIFY(WaitUntil([&] { return !loaded.isEmpty() && loaded.last().at(0).toBool(); }));
        QCOMPARE(FFixture->View.url(), other);
        QCOMPARE(FFixture->Asked(), QStringList{other.toString()});
        QCOMPARE(FFixture->Receiver.Calls(), QStringList{});
        QVERIFY(LoadTestPage(FFixture->View));
    }

    // Reported as a failed page call, at the gate's own boundary: nothing reaches the event loop.
    void failingCheckEventIsReportedAsACallError()
    {
        // The test application collects failures; an empty list shows the check event's exception
        // never got past the bridge.
        auto* application = static_cast<TTestApplication*>(qApp);
        application->Failures.clear();
        FFixture->Bridge->SetOnCheckUrl([](TScriptGate*, const QString& iUrl, bool&) {
            if (iUrl.contains(QStringLiteral("fail")))
                throw TException(QStringLiteral("check failed for ") + iUrl);
        });
        FFixture->Go(QStringLiteral("tarvek:SetAddress(fail)"), QStringLiteral("frame"));
        QVERIFY(WaitUntil([&] { return !FFixture->Errors().isEmpty(); }));
        QCOMPARE(FFixture->Errors(), QStringList{"check failed for tarvek:SetAddress(fail)"});
        QCOMPARE(application->Failures, QStringList{});
        // Not claimed: no call, and the page itself stays.
        WaitUntil([] { return false; }, 100);
        QCOMPARE(FFixture->Receiver.Calls(), QStringList{});
        QCOMPARE(FFixture->View.url(), TestPageUrl());
        // Removes the check event altogether, so the slots after this one run without it.
        FFixture->Bridge->SetOnCheckUrl({});
    }

    // When the fifth call arrives, the receiver's handler destroys the bridge from inside that
    // call while the page is still firing its 200 navigations. After that no call may arrive and
    // Asked must not grow. The fixture is left without a bridge, so this must stay the last slot,
    // since QtTest runs slots in declaration order.
    void destroyingTheBridgeDuringABurstOfCalls()
    {
        auto& fixture = *FFixture;
        int callsAfterDestruction = 0;
        qsizetype askedAfterDestruction = -1;
        fixture.Receiver.OnCall = [&](const QString&) {
            if (!fixture.Bridge) {
                ++callsAfterDestruction;
            } else if (fixture.Receiver.Calls().size() == 5) {
                fixture.Bridge.reset(); // inside a call, with the others on their way
                // Taken right after destruction, so any later question to the check event would
                // show as growth.
                askedAfterDestruction = fixture.Asked().size();
            }
        };
        const QString frameCount = QStringLiteral("document.getElementsByTagName('iframe').length");
        const int framesBefore = RunInPage(fixture.View.page(), frameCount).toInt();
        RunInPage(fixture.View.page(), QStringLiteral("burst(200)"));
        // Waits for the destruction, then gives the remaining navigations time to arrive if they
        // were going to.
        QVERIFY(WaitUntil([&] { return !fixture.Bridge; }));
        WaitUntil([] { return false; }, 500);
        fixture.Receiver.OnCall = nullptr;
        QCOMPARE(fixture.Receiver.Calls().size(), 5);
        QCOMPARE(callsAfterDestruction, 0);
        // The rest of the page's navigations reached neither the gate nor the bridge.
        QCOMPARE(fixture.Asked().size(), askedAfterDestruction);
        // burst(200) is expected to add 200 frames, and all of them stay in the page.
        QCOMPARE(RunInPage(fixture.View.page(), frameCount).toInt(), framesBefore + 200);
        // A navigation after the bridge is gone changes neither the recorded calls nor the page's
        // URL.
        fixture.Go(QStringLiteral("tarvek:SetAddress(y)"), QStringLiteral("link"));
        WaitUntil([] { return false; }, 200);
        QCOMPARE(fixture.Receiver.Calls().size(), 5);
        QCOMPARE(fixture.View.url(), TestPageUrl());
    }

private:
    std::unique_ptr<TNavigationFixture> FFixture;
};

SONDRAVA_WEBENGINE_TEST_MAIN(TestScriptGateNavigation)
#include "tst_ScriptGateNavigation.moc"
