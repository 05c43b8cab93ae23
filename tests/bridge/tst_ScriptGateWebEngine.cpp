/*
 * Runs scripts through a bridge on a view showing the test page and checks what comes back. It
 * covers how CallScript turns text into a page function with string arguments or runs it as a
 * statement, how page values become result text, and which failures raise. It also covers Eval, a
 * failing result callable, a slow page, a view without a document, a non-browser object and an
 * existing TScriptGatePage. One fixture, built once for the whole run, keeps the page's state from
 * slot to slot.
 */
#include "WebEngineTest.h"

namespace {

// A bridge on a view that shows the test page; scripts go through the bridge.
class TPageFixture {
public:
    TPageFixture() : Bridge(std::make_unique<TScriptGate>(&Receiver, &View, QStringLiteral("tarvek"))) {}

    // Runs the script through the bridge: what the result callable got, or the error.
    QStringList Run(const QString& iScript, bool iWantResult, QString* oError = nullptr)
    {
        QStringList results;
        TScriptGateResultProc proc;
        // An empty callable asks for no answer; the rows below show such scripts run as statements
        // whose errors raise.
        if (iWantResult)
            proc = [&](const QString& iResult) { results += iResult; };
        try {
            Bridge->CallScript(iScript, proc);
        } catch (const TException& error) {
            if (oError)
                *oError = error.Message();
        }
        return results;
    }

    QObject Receiver;
    QWebEngineView View;
    std::unique_ptr<TScriptGate> Bridge;
};

} // namespace

class TestScriptGateWebEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        FFixture = std::make_unique<TPageFixture>();
        QVERIFY(LoadTestPage(FFixture->View));
    }
    void cleanupTestCase() { FFixture.reset(); }

    void runsScriptsAndPageFunctions_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("wantResult");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("error"); // the beginning of the error's message
        const QStringList notCalled;
        QTest::newRow("string") << "echo(one)" << true << QStringList{"one"} << "";
        // Unquoted arguments split at commas and blanks, while double quotes keep both, and every
        // argument reaches the page as a string: a, "b, c", d e comes back from echo as a|b,
        // c|d|e.
        QTest::newRow("comma text arguments") << "echo(a, \"b, c\", d e)" << true << QStringList{"a|b, c|d|e"} << "";
        QTest::newRow("arguments are strings") << "echo(1,2.50)" << true << QStringList{"1|2.50"} << "";
        // Single quotes are not removed here, and the blank between them still splits the
        // argument.
        QTest::newRow("single quotes stay") << "echo('x y')" << true << QStringList{"'x|y'"} << "";
        // A doubled double quote inside quotes becomes one; backslashes arrive unchanged.
        QTest::newRow("quotes and backslashes reach the page")
            << "echo(\"a\"\"b\\\\c\")" << true << QStringList{"a\"b\\\\c"} << "";
        QTest::newRow("line separators and markup reach the page")
            << QStringLiteral("echo(a\u2028b\u2029</script>)") << true
            << QStringList{QStringLiteral("a\u2028b\u2029</script>")} << "";
        QTest::newRow("non-ASCII") << QStringLiteral("echo(東京)") << true << QStringList{QStringLiteral("東京")} << "";
        QTest::newRow("no argument") << "count()" << true << QStringList{"0"} << "";
        // Two empty items give two arguments here, unlike an empty argument list.
        QTest::newRow("empty items") << "count(,)" << true << QStringList{"2"} << "";
        // A bare name is called like a function with no arguments.
        QTest::newRow("name alone") << "count" << true << QStringList{"0"} << "";
        // A blank between name and bracket stops the call form: the text runs as a statement and
        // the result callable is never called.
        QTest::newRow("blank before bracket is a statement") << "count ()" << true << notCalled << "";
        QTest::newRow("number") << "number()" << true << QStringList{"42.5"} << "";
        QTest::newRow("Boolean") << "yes()" << true << QStringList{"true"} << "";
        // null, undefined and values that cannot be turned into text all answer the empty string.
        QTest::newRow("null") << "nothing()" << true << QStringList{""} << "";
        QTest::newRow("undefined") << "noResult()" << true << QStringList{""} << "";
        QTest::newRow("unreadable value gives empty") << "unprintable()" << true << QStringList{""} << "";
        // With a result callable a page exception just ends the call without an answer; without
        // one, the same exception raises with the page's message. An undefined name raises either
        // way.
        QTest::newRow("failing function: nothing more") << "fails()" << true << notCalled << "";
        QTest::newRow("failing statement raises") << "fails()" << false << notCalled << "Error: page failure";
        QTest::newRow("undefined name raises")
            << "notThere(1)" << true << notCalled << "ReferenceError: notThere is not defined";
        QTest::newRow("undefined name raises without result")
            << "notThere(1)" << false << notCalled << "ReferenceError: notThere is not defined";
        QTest::newRow("syntax error raises") << "echo(" << false << notCalled << "SyntaxError";
        QTest::newRow("statement without result") << "echo(1)" << false << notCalled << "";
        QTest::newRow("global statement") << "var fromHost = 'set'; fromHost" << false << notCalled << "";
        // A name that is not a function runs as a statement, so no answer arrives.
        QTest::newRow("not a function is a statement") << "kept" << true << notCalled << "";
    }
    void runsScriptsAndPageFunctions()
    {
        QFETCH(QString, script);
        QFETCH(bool, wantResult);
        QFETCH(QStringList, results);
        QFETCH(QString, error);
        QString raised;
        QCOMPARE(FFixture->Run(script, wantResult, &raised), results);
        QVERIFY2(error.isEmpty() ? raised.isEmpty() : raised.startsWith(error), qPrintable(raised));
    }

    // Statements and calls share the page's global scope: a var from the host becomes a window
    // property, and each bump call moves the counter by one, so with a counter read as 7 the third
    // bump answers 10.
    void statementsRunInTheGlobalScope()
    {
        FFixture->Run(QStringLiteral("var fromHost = 'global'"), false);
        QCOMPARE(FFixture->Run(QStringLiteral("echo(x)"), true), QStringList{"x"});
        QCOMPARE(RunInPage(FFixture->View.page(), QStringLiteral("window.fromHost")).toString(),
                 QStringLiteral("global"));
        const QString counter = RunInPage(FFixture->View.page(), QStringLiteral("counter")).toString();
        FFixture->Run(QStringLiteral("bump()"), false);
        FFixture->Run(QStringLiteral("bump()"), false);
        QCOMPARE(FFixture->Run(QStringLiteral("bump()"), true), QStringList{QString::number(counter.toInt() + 3)});
    }

    void evalGoesThroughThePage_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("results");
        QTest::newRow("expression") << "6*7" << QStringList{"42"};
        // The page evaluates the text inside the outer double quotes, so "'a' + 'b'" answers ab
        // rather than the quoted text.
        QTest::newRow("quoted string") << "\"'a' + 'b'\"" << QStringList{"ab"};
        QTest::newRow("page function") << "\"echo('x')\"" << QStringList{"x"};
    }
    void evalGoesThroughThePage()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, results);
        QStringList got;
        FFixture->Bridge->Eval(script, [&](const QString& iResult) { got += iResult; });
        QCOMPARE(got, results);
    }

    void evalWithoutResultRunsAsStatement()
    {
        // With no callable, Eval runs as a statement: the assignment lands in the page and an
        // undefined name raises.
        FFixture->Bridge->Eval(QStringLiteral("kept = 5"), {});
        QCOMPARE(RunInPage(FFixture->View.page(), QStringLiteral("kept")).toInt(), 5);
        QVERIFY_THROWS_EXCEPTION(TException, FFixture->Bridge->Eval(QStringLiteral("notThere"), {}));
    }

    // When the result callable throws, the gate calls it once more with empty text; only an
    // exception from that second call reaches the caller, as "call 2 fails" shows.
    void raisingResultCallableIsCalledAgainWithEmptyText()
    {
        QStringList got;
        FFixture->Bridge->CallScript(QStringLiteral("echo(value)"), [&](const QString& iResult) {
            got += iResult;
            if (got.size() == 1)
                throw TException(QStringLiteral("first call fails"));
        });
        QCOMPARE(got, (QStringList{"value", ""}));

        got.clear();
        try {
            FFixture->Bridge->CallScript(QStringLiteral("echo(value)"), [&](const QString& iResult) {
                got += iResult;
                throw TException(QStringLiteral("call %1 fails").arg(got.size()));
            });
            QFAIL("the second failure should reach the caller");
        } catch (const TException& error) {
            QCOMPARE(error.Message(), QStringLiteral("call 2 fails"));
        }
        QCOMPARE(got, (QStringList{"value", ""}));
    }

    // slow(4500) outlasts the gate's wait, so CallScript raises an error saying the page did not
    // answer, and the page's late answer never reaches that first callable, even after the next
    // script has gone through.
    void slowPageIsAnErrorAndItsLateAnswerIsDropped()
    {
        QStringList got;
        try {
            FFixture->Bridge->CallScript(QStringLiteral("slow(4500)"), [&](const QString& iResult) { got += iResult; });
            QFAIL("a slow page should fail the script");
        } catch (const TException& error) {
            QVERIFY2(error.Message().contains(QStringLiteral("did not answer")), qPrintable(error.Message()));
        }
        // The page answers the next script once it is free again; the late answer goes nowhere.
        QCOMPARE(FFixture->Run(QStringLiteral("echo(after)"), true), QStringList{"after"});
        WaitUntil([] { return false; }, 100);
        QCOMPARE(got, QStringList{});
    }

    // A fresh view with nothing loaded answers both CallScript and Eval with empty text, with or
    // without a callable, and raises nothing.
    void pageWithoutDocumentAnswersEmpty()
    {
        QWebEngineView view;
        TScriptGate bridge(nullptr, &view, QStringLiteral("tarvek"));
        QStringList got;
        bridge.CallScript(QStringLiteral("echo(x)"), [&](const QString& iResult) { got += iResult; });
        bridge.CallScript(QStringLiteral("echo(x)"), {});
        bridge.Eval(QStringLiteral("1"), [&](const QString& iResult) { got += iResult; });
        QCOMPARE(got, (QStringList{"", ""}));
    }

    // A plain QObject as browser still lets the bridge be built, but every CallScript and Eval
    // then raises and no callable runs.
    void gateWithoutBrowserFails()
    {
        QObject notABrowser;
        TScriptGate bridge(nullptr, &notABrowser, QStringLiteral("tarvek"));
        bool called = false;
        const TScriptGateResultProc proc = [&](const QString&) { called = true; };
        QVERIFY_THROWS_EXCEPTION(TException, bridge.CallScript(QStringLiteral("echo(x)"), proc));
        QVERIFY_THROWS_EXCEPTION(TException, bridge.CallScript(QStringLiteral("echo(x)"), {}));
        QVERIFY_THROWS_EXCEPTION(TException, bridge.Eval(QStringLiteral("1"), proc));
        QVERIFY(!called);
    }

    // A view that already shows a TScriptGatePage keeps that same page when a bridge is built on
    // it.
    void gateKeepsTheScriptGatePageItFinds()
    {
        QWebEngineView view;
        auto* page = new TScriptGatePage(view.page()->profile(), &view);
        view.setPage(page);
        TScriptGate bridge(nullptr, &view, QStringLiteral("tarvek"));
        QCOMPARE(view.page(), page);
    }

private:
    std::unique_ptr<TPageFixture> FFixture;
};

SONDRAVA_WEBENGINE_TEST_MAIN(TestScriptGateWebEngine)
#include "tst_ScriptGateWebEngine.moc"
