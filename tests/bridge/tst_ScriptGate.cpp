/*
 * Checks the script bridge without a browser: how TScriptGate stores its scheme and decides which
 * URLs it claims, and how the check event's answer is kept for the last URL asked. It also covers
 * what CallScript and Eval do with no gate, how call errors reach the error event, the base gate's
 * default Eval wrapping, and the process-wide platform services registry. TOpenScriptGate is put
 * around a bridge to reach CheckScheme and ReportCallError. No gate factory is registered in this
 * executable, as the last slot checks, so the bridges here run without a gate.
 */
#include "bridge/PlatformServices.h"
#include "bridge/SG.ScriptGate.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A gate that only writes down what it was asked to run.
class TRecordingGate : public TScriptGateBase {
public:
    // Answers at once, so the result callable has run before Eval returns and the slot can compare
    // straight away.
    void CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc) override
    {
        Scripts += iScript;
        if (iResultProc)
            iResultProc(QStringLiteral("result of ") + iScript);
    }
    // Every script the gate received, in order; for Eval it holds the wrapped text, not the
    // caller's script.
    QStringList Scripts;
};

class ITestService {
public:
    static constexpr char IID[] = "{5B0B8A52-3C31-4C7B-9E3B-0A6A1C2D9E11}";
    virtual ~ITestService() = default;
    virtual int Answer() const = 0;
};

class TTestService : public ITestService {
public:
    int Answer() const override { return 42; }
};

} // namespace

class TestScriptGate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only A to Z are lowered in a stored scheme: "TÄRVEK" keeps its Ä and becomes "tÄrvek".
    // Digits, signs and the empty scheme pass unchanged.
    void storesSchemeWithAsciiLettersLowered_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("stored");
        QTest::newRow("mixed") << "TarVeK"
                               << "tarvek";
        QTest::newRow("digits and signs") << "TARVEK-2.x+Y"
                                          << "tarvek-2.x+y";
        QTest::newRow("non-ASCII letters kept") << QStringLiteral("TÄRVEK") << QStringLiteral("tÄrvek");
        QTest::newRow("empty") << ""
                               << "";
    }
    void storesSchemeWithAsciiLettersLowered()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, stored);
        QObject browser;
        TScriptGate bridge(nullptr, &browser, scheme);
        QCOMPARE(bridge.Scheme(), stored);
        // The browser pointer is handed back as given, even though a plain QObject is not a web
        // view.
        QCOMPARE(bridge.WebBrowser(), &browser);
    }

    // A URL is claimed when it starts with the stored scheme plus a colon, compared
    // case-sensitively. The bridge gets "TARVEK" and stores "tarvek", so it rejects "Tarvek:",
    // "xtarvek:" and "tarvekx:", while the colon alone after the scheme is enough.
    void claimsUrlsOfItsScheme_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("call") << "tarvek:SetLatLon(1,2)" << true;
        QTest::newRow("scheme and colon alone") << "tarvek:" << true;
        QTest::newRow("scheme without colon") << "tarvek" << false;
        QTest::newRow("other letter case") << "Tarvek:SetLatLon(1,2)" << false;
        QTest::newRow("scheme only ends with it") << "xtarvek:f()" << false;
        QTest::newRow("scheme only begins with it") << "tarvekx:f()" << false;
        QTest::newRow("about:blank") << "about:blank" << false;
        QTest::newRow("empty") << "" << false;
    }
    void claimsUrlsOfItsScheme()
    {
        QFETCH(QString, url);
        QFETCH(bool, claimed);
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("TARVEK"));
        QCOMPARE(TOpenScriptGate(bridge).CheckScheme(url), claimed);
    }

    void schemeWrittenLaterIsStoredAsWritten()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        // Unlike the constructor, SetScheme keeps the letters as written, so afterwards only the
        // upper-case spelling is claimed.
        bridge.SetScheme(QStringLiteral("TARVEK"));
        QCOMPARE(bridge.Scheme(), QStringLiteral("TARVEK"));
        QVERIFY(!TOpenScriptGate(bridge).CheckScheme(QStringLiteral("tarvek:f()")));
        QVERIFY(TOpenScriptGate(bridge).CheckScheme(QStringLiteral("TARVEK:f()")));
    }

    void checkEventAnswerIsKeptForOneUrl()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        QStringList asked;
        // ioDone is false on entry, and the bridge keeps the answer for the last URL asked only.
        // Trace: about:test is asked (true) and then answered from the kept answer. about:other
        // replaces it (false), so the third about:test is asked anew, and ABOUT:test, differing in
        // case, is a fourth question.
        bridge.SetOnCheckUrl([&](TScriptGate* Sender, const QString& iUrl, bool& ioDone) {
            QCOMPARE(Sender, &bridge);
            QVERIFY(!ioDone);
            asked += iUrl;
            ioDone = iUrl == QStringLiteral("about:test");
        });
        const TOpenScriptGate open(bridge);
        QVERIFY(open.CheckScheme(QStringLiteral("about:test")));
        QVERIFY(open.CheckScheme(QStringLiteral("about:test")));
        QCOMPARE(asked, QStringList{"about:test"});
        QVERIFY(!open.CheckScheme(QStringLiteral("about:other")));
        QVERIFY(open.CheckScheme(QStringLiteral("about:test")));
        QCOMPARE(asked, (QStringList{"about:test", "about:other", "about:test"}));
        // The answer is kept by exact URL.
        QVERIFY(!open.CheckScheme(QStringLiteral("ABOUT:test")));
        QCOMPARE(asked.size(), 4);
    }

    void checkEventCannotUnclaimTheScheme()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        // URLs of the scheme are claimed whatever the event sets ioDone to.
        bridge.SetOnCheckUrl([](TScriptGate*, const QString&, bool& ioDone) { ioDone = false; });
        QVERIFY(TOpenScriptGate(bridge).CheckScheme(QStringLiteral("tarvek:f()")));
    }

    void withoutCheckEventTheKeptAnswerStays()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        bridge.SetOnCheckUrl([](TScriptGate*, const QString&, bool& ioDone) { ioDone = true; });
        const TOpenScriptGate open(bridge);
        QVERIFY(open.CheckScheme(QStringLiteral("about:test")));
        // With the event cleared, an unknown URL is not claimed and does not replace the kept
        // answer, so about:test is still claimed from it.
        bridge.SetOnCheckUrl({});
        QVERIFY(!open.CheckScheme(QStringLiteral("about:other")));
        QVERIFY(open.CheckScheme(QStringLiteral("about:test")));
    }

    // The event's exception passes out of CheckScheme and no answer is kept, so the same URL asks
    // the event a second time.
    void checkEventFailureReachesTheCaller()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        int asked = 0;
        bridge.SetOnCheckUrl([&](TScriptGate*, const QString&, bool&) {
            ++asked;
            throw TException(QStringLiteral("no check"));
        });
        QVERIFY_THROWS_EXCEPTION(TException, TOpenScriptGate(bridge).CheckScheme(QStringLiteral("about:test")));
        QVERIFY_THROWS_EXCEPTION(TException, TOpenScriptGate(bridge).CheckScheme(QStringLiteral("about:test")));
        QCOMPARE(asked, 2);
    }

    // Four threads each make 200 claim tests over about:0, about:1 and about:2 while this thread
    // keeps rewriting the scheme and clearing the error event. Only URLs ending in 0 may be
    // claimed. Neither scheme matches these about: URLs, so the writes change no answer, and any
    // count in wrong means concurrent access spoiled an answer.
    void claimTestIsSafeFromManyThreads()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        std::atomic<int> asked{0};
        bridge.SetOnCheckUrl([&](TScriptGate*, const QString& iUrl, bool& ioDone) {
            ++asked;
            ioDone = iUrl.endsWith(u'0');
        });
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    // (i + t) % 3 gives each thread its own sequence, so the threads keep
                    // replacing each other's kept URL.
                    const QString url = QStringLiteral("about:%1").arg((i + t) % 3);
                    if (TOpenScriptGate(bridge).CheckScheme(url) != url.endsWith(u'0'))
                        ++wrong;
                }
            });
        for (int i = 0; i < 50; ++i) {
            bridge.SetScheme(i % 2 ? QStringLiteral("tarvek") : QStringLiteral("other"));
            bridge.SetOnCallError({});
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(asked.load() > 0);
    }

    // Without a gate, CallScript runs the result callable at once with an empty string; with no
    // callable it does nothing.
    void callScriptWithoutGateAnswersEmptyAtOnce()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        QStringList results;
        bridge.CallScript(QStringLiteral("getPosAfter()"), [&](const QString& iResult) { results += iResult; });
        QCOMPARE(results, QStringList{QString()});
        bridge.CallScript(QStringLiteral("centerMarker()"), {});
        QCOMPARE(results.size(), 1);
    }

    // Eval without a gate throws TScriptGateException before the result callable could run.
    void evalWithoutGateFails()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        bool called = false;
        QVERIFY_THROWS_EXCEPTION(TScriptGate::TScriptGateException,
                                 bridge.Eval(QStringLiteral("1"), [&](const QString&) { called = true; }));
        QVERIFY(!called);
    }

    void reportsErrorsToTheEvent()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        TOpenScriptGate(bridge).ReportCallError(nullptr); // no handler: nothing happens
        QStringList reported;
        // The handler receives the bridge and the exception pointer as passed, null included.
        bridge.SetOnCallError([&](TScriptGate* Sender, const std::exception* E) {
            QCOMPARE(Sender, &bridge);
            reported += E ? MessageOf(*E) : QStringLiteral("<nil>");
        });
        const TScriptGate::TScriptGateMethodNotFound error(QStringLiteral("Method not found: Nope"));
        TOpenScriptGate(bridge).ReportCallError(&error);
        TOpenScriptGate(bridge).ReportCallError(nullptr);
        QCOMPARE(reported, (QStringList{"Method not found: Nope", "<nil>"}));
    }

    // The report is the end of the road: it runs inside the event loop's delivery of a call.
    void failingErrorHandlerGoesNoFurther()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        int reports = 0;
        bridge.SetOnCallError([&](TScriptGate*, const std::exception*) {
            ++reports;
            throw TException(QStringLiteral("the handler fails too"));
        });
        const TScriptGate::TScriptGateMethodNotFound error(QStringLiteral("Method not found: Nope"));
        // The handler's exception stops inside ReportCallError: both reports return normally and
        // both reach the handler.
        TOpenScriptGate(bridge).ReportCallError(&error);
        TOpenScriptGate(bridge).ReportCallError(&error);
        QCOMPARE(reports, 2);
    }

    // The specific error classes derive from TScriptGateException, which is itself a TException,
    // and MessageOf yields the text they were built with.
    void errorClassesShareOneBase()
    {
        try {
            throw TScriptGate::TScriptGateParameterCountMismatch(QStringLiteral("Parameter count mismatch."));
        } catch (const TScriptGate::TScriptGateException& error) {
            QCOMPARE(MessageOf(error), QStringLiteral("Parameter count mismatch."));
            QVERIFY(dynamic_cast<const TException*>(&error));
        }
    }

    // The base gate's Eval wraps the script in eval("...") and puts a backslash before each double
    // quote outside single-quoted text; backslashes and line breaks pass unchanged. Trace: in
    // f('say "hi"', "no") the quotes around hi lie within single quotes and stay, while those
    // around no become \". In a'b"c the single quote is never closed, so its double quote stays
    // too.
    void defaultEvalEscapesDoubleQuotesOutsideSingleQuotes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("evaluated");
        QTest::newRow("both quotes") << "f('say \"hi\"', \"no\")"
                                     << "eval(\"f('say \"hi\"', \\\"no\\\")\")";
        QTest::newRow("odd single quotes") << "a'b\"c"
                                           << "eval(\"a'b\"c\")";
        QTest::newRow("empty") << ""
                               << "eval(\"\")";
        QTest::newRow("backslash and line break unchanged") << "a\\n\nb"
                                                            << "eval(\"a\\n\nb\")";
        QTest::newRow("plain double quotes") << "\"x\""
                                             << "eval(\"\\\"x\\\"\")";
    }
    void defaultEvalEscapesDoubleQuotesOutsideSingleQuotes()
    {
        QFETCH(QString, script);
        QFETCH(QString, evaluated);
        TRecordingGate gate;
        QStringList results;
        gate.Eval(script, [&](const QString& iResult) { results += iResult; });
        QCOMPARE(gate.Scripts, QStringList{evaluated});
        QCOMPARE(results, QStringList{QStringLiteral("result of ") + evaluated});
    }

    // TPlatformServices::Current() is one registry for the whole process. SupportsPlatformService
    // answers null until a service is added for the interface, and a second add for the same
    // interface throws TException. The service added here stays registered for the rest of the
    // run.
    void platformServicesAreKeptByInterface()
    {
        TPlatformServices& services = TPlatformServices::Current();
        QVERIFY(!services.SupportsPlatformService<ITestService>());
        services.AddPlatformService<ITestService>(std::make_shared<TTestService>());
        QCOMPARE(services.SupportsPlatformService<ITestService>()->Answer(), 42);
        QVERIFY_THROWS_EXCEPTION(TException,
                                 services.AddPlatformService<ITestService>(std::make_shared<TTestService>()));
        QVERIFY(!services.SupportsPlatformService<IScriptGateFactory>());
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestScriptGate)
#include "tst_ScriptGate.moc"
