/*
 * Checks the window's toolbar map commands, the page's calls back into the window and the marker
 * polling, against a page whose scripts record each call in a `calls` array and answer from
 * `answers` queues. `Run` executes script in that page, `Calls` reads and formats the record, and
 * `Answer` fills a queue while clearing the record. `init` builds a fresh form for every test,
 * waits for the page to load and empties `calls`, so each test sees only its own calls. `main`
 * runs everything under `TWatchedApplication`, whose `Escaped` count shows whether a failure
 * reached event dispatch instead of its handler. `Log` reads the error log in the temporary
 * working directory, which most tests expect to be empty.
 */
#include "PageScript.h"
#include "WindowTesting.h"
#include "app/GoogleMapsUnit.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"
#include "core/system/AppState.h"
#include "core/text/JavaScriptLiteral.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

namespace {

// `init` waits for a load of exactly this URL, so the page must be served under it.
const QUrl TestPageUrl(QStringLiteral("sondrava://app/velmora/test/commands.html"));

// The program's application, watched at its last net: counts the failures that came through
// Qt's event dispatch instead of being handled where they happened.
class TWatchedApplication : public TSondravaApplication {
public:
    using TSondravaApplication::TSondravaApplication;

    // Any exception a handler lets out of an event lands here instead of ending the event loop.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            // The count is public and is reset by the test that reads it, so it covers only that
            // test.
            ++Escaped;
            ShowFailure(error);
            // Returning false reports the event as not handled after the failure has been shown.
            return false;
        }
    }

    // Stays zero while handlers catch their own failures; `failingSearchIsShownByItsHandler`
    // asserts exactly that.
    int Escaped = 0;
};

// The page functions' calls as "name(arg,...)" with the arguments as JSON.
using TCalls = QStringList;

} // namespace

// The toolbar's map commands, the page's calls into the window and the marker polling,
// in the real window against a page that records what it is asked.
class TestWindowCommands : public QObject {
    Q_OBJECT
private:
    // Runs the script in the browser's page and returns its value, so each check reads the page's
    // state at that moment.
    QVariant Run(const QString& script) { return RunInPage(FBrowser->page(), script); }

    // Parses the page's `calls` as JSON and writes each record as name plus its compact argument
    // array with the outer brackets cut off. With `name` empty, every call is kept in order. For
    // example, {"name":"codeAddress","args":["東京"]} gives `["東京"]`, which `mid(1, size - 2)` trims
    // to "東京", giving codeAddress("東京"). An empty args array gives centerMarker().
    TCalls Calls(const QString& name = QString())
    {
        const QJsonArray calls =
            QJsonDocument::fromJson(Run(QStringLiteral("JSON.stringify(calls)")).toString().toUtf8()).array();
        TCalls result;
        for (const QJsonValue& call : calls) {
            const QString callName = call[QStringLiteral("name")].toString();
            if (!name.isEmpty() && callName != name)
                continue;
            const QByteArray args =
                QJsonDocument(call[QStringLiteral("args")].toArray()).toJson(QJsonDocument::Compact);
            result << callName + u'(' + QString::fromUtf8(args.mid(1, args.size() - 2)) + u')';
        }
        return result;
    }

    // Sets `answers.<queue>` to the strings as a JSON array and clears `calls` in the same script,
    // so later `Calls` show only what follows. For example, Answer("address", {"日本 A"}) runs
    // `answers.address = ["日本 A"]; calls = [];`. The queue name goes into the script as it is.
    void Answer(const QString& queue, const QStringList& answers)
    {
        Run(QStringLiteral("answers.%1 = %2; calls = [];")
                .arg(queue,
                     QString::fromUtf8(
                         QJsonDocument(QJsonArray::fromStringList(answers)).toJson(QJsonDocument::Compact))));
    }

    // Records a test failure when `ClickButton` cannot press the named button.
    void Click(const char* name) { QVERIFY(ClickButton(FForm.get(), name)); }

    QLineEdit* Edit() const { return FForm->findChild<QLineEdit*>(QStringLiteral("Edit1")); }

    // The log text is compared with an empty string wherever nothing may be logged.
    QString Log() const { return ReadErrorLog(FWork.path()); }

    // Made the current directory in `initTestCase`; `init` deletes HelperError.log here, and `Log`
    // reads it from here.
    QTemporaryDir FWork;
    std::unique_ptr<TGoogleMapsForm> FForm;
    // Not owned: it points into `FForm` and dangles from `cleanup` until the next `init` sets it
    // again.
    QWebEngineView* FBrowser = nullptr;

private Q_SLOTS:
    void initTestCase() { QVERIFY(QDir::setCurrent(FWork.path())); }

    // `AppClosing` is reset because a close in an earlier test sets it. The log is removed so that
    // each test sees only its own entries.
    void init()
    {
        AppClosing = false;
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        FForm = std::make_unique<TGoogleMapsForm>();
        FBrowser = FForm->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
        FForm->show();
        // The watch is created before `setUrl`, so a fast load cannot finish unseen.
        TPageLoadWatch testPage(FBrowser, TestPageUrl);
        FBrowser->setUrl(TestPageUrl);
        QVERIFY(testPage.Wait());
        // Drops calls recorded while the page loaded, so each test starts from an empty record.
        Run(QStringLiteral("calls = [];"));
    }
    void cleanup() { FForm.reset(); }

    // Each row gives the box text and the `codeAddress` calls expected from it. The text arrives
    // as one JSON string, with blanks kept and quotes and backslashes escaped. For example,
    // a"b'c\d becomes "a\"b'c\\d". An empty box makes no call at all.
    void search_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<TCalls>("calls");
        QTest::newRow("empty box sends nothing") << "" << TCalls{};
        QTest::newRow("blanks are kept") << "  東京都 新宿区 " << TCalls{"codeAddress(\"  東京都 新宿区 \")"};
        QTest::newRow("only blanks") << " " << TCalls{"codeAddress(\" \")"};
        QTest::newRow("quotes and backslashes") << "a\"b'c\\d" << TCalls{"codeAddress(\"a\\\"b'c\\\\d\")"};
        QTest::newRow("script end tag") << "</script><b>" << TCalls{"codeAddress(\"</script><b>\")"};
        QTest::newRow("line separators") << QString::fromUtf16(u"a\u2028b\u2029c")
                                         << TCalls{QString::fromUtf16(u"codeAddress(\"a\u2028b\u2029c\")")};
        // The text stays one string argument, so the page's `evilRan` flag must stay false.
        QTest::newRow("code in the box is not run")
            << "\"); evil(); (\"" << TCalls{"codeAddress(\"\\\"); evil(); (\\\"\")"};
    }
    // The search button and Enter in the box search alike.
    void search()
    {
        QFETCH(QString, box);
        QFETCH(TCalls, calls);
        Edit()->setText(box);
        Click("SearchEditButton1");
        QCOMPARE(Calls(QStringLiteral("codeAddress")), calls);
        // Clears the record between the two ways of searching, so the Enter key's call is compared
        // alone.
        Run(QStringLiteral("calls = [];"));
        Edit()->setFocus();
        QTest::keyClick(Edit(), Qt::Key_Return);
        QCOMPARE(Calls(QStringLiteral("codeAddress")), calls);
        // Searching leaves the box's text untouched.
        QCOMPARE(Edit()->text(), box);
        QCOMPARE(Run(QStringLiteral("evilRan")).toBool(), false);
        QCOMPARE(Log(), QString());
    }

    // The search has no guard: its failure is shown to the user, by the handler itself.
    void failingSearchIsShownByItsHandler_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("search button") << false;
        QTest::newRow("Enter in the box") << true;
    }
    // Replaces `codeAddress` with a function that throws, then searches by button or by Enter.
    // Exactly one `failureShown` must carry the page's error text. `Escaped` must stay 0, which
    // shows that the handler caught the failure and not `notify`. No modal box may be left open,
    // and nothing may be logged.
    void failingSearchIsShownByItsHandler()
    {
        QFETCH(bool, byEnter);
        // The cast holds because `main` constructs a `TWatchedApplication`.
        auto* application = static_cast<TWatchedApplication*>(qApp);
        application->Escaped = 0;
        Run(QStringLiteral("window.codeAddress = function () { throw new Error('検索できません'); };"));
        QSignalSpy shown(application, &TSondravaApplication::failureShown);
        // Close the message box from inside its own loop, once it is up.
        const QMetaObject::Connection closer = connect(application, &TSondravaApplication::failureShown, this, [] {
            // The zero timer runs only when an event loop turns, which is the message box's own
            // loop while it blocks the click; without it the click would never return.
            QTimer::singleShot(0, [] {
                QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
                QApplication::activeModalWidget()->close();
            });
        });
        Edit()->setText(QStringLiteral("東京都"));
        if (byEnter) {
            Edit()->setFocus();
            QTest::keyClick(Edit(), Qt::Key_Return);
        } else {
            Click("SearchEditButton1");
        }
        // Disconnecting here keeps later tests from having their message boxes closed by this
        // lambda.
        disconnect(closer);
        QCOMPARE(shown.size(), 1);
        // The first argument of the first emission is the shown text.
        QVERIFY2(shown.first().first().toString().contains(QStringLiteral("検索できません")),
                 qPrintable(shown.first().first().toString()));
        QCOMPARE(application->Escaped, 0);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Log(), QString());
    }

    // Reads the raw argument from the page instead of through `Calls`, whose JSON formatting would
    // escape line breaks. A real line feed, a carriage return and a literal backslash-n must all
    // arrive distinct.
    void searchReceivesLineBreaksUnchanged()
    {
        // A line edit holds no line break when typed, but may when set by the page.
        Edit()->setText(QStringLiteral("a\nb\r\\n"));
        Click("SearchEditButton1");
        QCOMPARE(Run(QStringLiteral("calls[0].args[0]")).toString(), QStringLiteral("a\nb\r\\n"));
    }

    void centringButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<TCalls>("calls");
        QTest::newRow("map to marker") << "SpeedButton3" << TCalls{"setMapCenterToMarkerCenter()"};
        QTest::newRow("marker to map") << "SpeedButton4" << TCalls{"centerMarker()"};
    }
    // Filters out `getMarkerPos()` and `getPosAfter()` because the marker polling records them at
    // any moment, between the button's own calls.
    void centringButtons()
    {
        QFETCH(QString, button);
        QFETCH(TCalls, calls);
        Click(qPrintable(button));
        QStringList seen = Calls();
        seen.removeAll(QStringLiteral("getMarkerPos()"));
        seen.removeAll(QStringLiteral("getPosAfter()"));
        QCOMPARE(seen, calls);
    }

    void centringFailureIsLogged_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("context");
        QTest::newRow("map to marker") << "SpeedButton3"
                                       << "setMapCenterToMarkerCenter"
                                       << "TGoogleMapsForm.MapCenterToMarkerCenter";
        QTest::newRow("marker to map") << "SpeedButton4"
                                       << "centerMarker"
                                       << "TGoogleMapsForm.centerMarker";
    }
    // Removes the page function and expects one log entry: eight digits, a dash, six digits, "> ",
    // the handler's context, a colon, then text without '>' that names the function. The context
    // is escaped because its '.' would otherwise match any character.
    void centringFailureIsLogged()
    {
        QFETCH(QString, button);
        QFETCH(QString, function);
        QFETCH(QString, context);
        Run(QStringLiteral("window.%1 = undefined;").arg(function));
        Click(qPrintable(button));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d{8}-\\d{6}> %1:[^>]*%2").arg(QRegularExpression::escape(context), function))
                     .match(Log())
                     .hasMatch(),
                 qPrintable(Log()));
    }

    // The box gets the part of the answer after its first blank, for example "日本 東京都 新宿区 西新宿"
    // gives "東京都 新宿区 西新宿". An answer with no blank empties the box. Only empty answers keep
    // "previous". With several answers, the last non-empty one wins, so "日本 B" gives "B".
    void getAddress_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("box");
        QTest::newRow("no answer keeps the box") << QStringList{""} << "previous";
        QTest::newRow("prefix, blank and address")
            << QStringList{"日本 東京都 新宿区 西新宿"} << "東京都 新宿区 西新宿";
        QTest::newRow("answer without blank empties the box") << QStringList{"東京都新宿区"} << "";
        QTest::newRow("answers change: the last non-empty stays") << QStringList{"", "日本 A", "", "日本 B", ""} << "B";
    }
    // In every row, the command first centres the map and asks `codeLatLng`, then reads
    // `getAddressAfter` exactly 10 times, whatever the answers are.
    void getAddress()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, box);
        Edit()->setText(QStringLiteral("previous"));
        Answer(QStringLiteral("address"), answers);
        Click("SpeedButton1");
        QCOMPARE(Edit()->text(), box);
        const TCalls calls = Calls();
        QCOMPARE(calls.mid(0, 2), TCalls({"setMapCenterToMarkerCenter()", "codeLatLng()"}));
        QCOMPARE(Calls(QStringLiteral("getAddressAfter")).size(), 10);
        QCOMPARE(Log(), QString());
    }

    // Without the answer function, the box keeps its text and the log holds exactly one stamped
    // entry under `GetAddressFromPos`. The polling therefore stops at its first failure instead of
    // logging once per poll.
    void pageWithoutAnswerFunctionLogsOnceAndStops()
    {
        Run(QStringLiteral("window.getAddressAfter = undefined;"));
        Edit()->setText(QStringLiteral("previous"));
        Click("SpeedButton1");
        QCOMPARE(Edit()->text(), QStringLiteral("previous"));
        const QString log = Log();
        QCOMPARE(log.count(QRegularExpression(QStringLiteral("\\d{8}-\\d{6}> "))), 1);
        QVERIFY2(log.contains(QStringLiteral("> TGoogleMapsForm.GetAddressFromPos:")), qPrintable(log));
    }

    // The form is closed 250 ms into the click's address polling. The click must return within 900
    // ms with `AppClosing` set and fewer than the usual 10 reads, logging nothing.
    void closingEndsTheAddressPollingQuietly()
    {
        Answer(QStringLiteral("address"), {QStringLiteral("日本 東京都")});
        QTimer::singleShot(250, FForm.get(), [this] { FForm->close(); });
        QElapsedTimer clock;
        clock.start();
        Click("SpeedButton1");
        QVERIFY(AppClosing);
        QVERIFY2(clock.elapsed() < 900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(Calls(QStringLiteral("getAddressAfter")).size() < 10);
        QCOMPARE(Log(), QString());
    }

    // Page calls into the window use the `tarvek:` scheme. Names match without regard to case, and
    // blanks around arguments are allowed. A point is written in single precision, so 35.68 shows
    // as 35.6800003051758 and whole numbers show without decimals. Addresses are percent-decoded,
    // and a quoted empty address empties the box. Any other name, such as `close()`, leaves the
    // window as it was.
    void pageCalls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("box");
        QTest::newRow("point, shown in single precision") << "tarvek:SetLatLon(35.68,139.76)"
                                                          << "35.6800003051758"
                                                          << "139.759994506836"
                                                          << "previous";
        QTest::newRow("whole numbers") << "tarvek:setlatlon( 35 , 139.5 )"
                                       << "35"
                                       << "139.5"
                                       << "previous";
        QTest::newRow("address, percent-encoded") << "tarvek:SetAddress(%E6%9D%B1%E4%BA%AC)"
                                                  << ""
                                                  << ""
                                                  << "東京";
        QTest::newRow("empty address empties the box") << "tarvek:SetAddress(\"\")"
                                                       << ""
                                                       << ""
                                                       << "";
        QTest::newRow("nothing else of the window is reachable") << "tarvek:close()"
                                                                 << ""
                                                                 << ""
                                                                 << "previous";
    }
    void pageCalls()
    {
        QFETCH(QString, url);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, box);
        // A failing poll writes nothing, so only the page's call can change the cells.
        Run(QStringLiteral("answers.position = null;"));
        Edit()->setText(QStringLiteral("previous"));
        // The cells are emptied first, so a row expecting a point proves that the call wrote it.
        FForm->SetCell(1, 0, QString());
        FForm->SetCell(1, 1, QString());
        // The URL goes in as a script string literal, so it reaches `callHost` as one argument.
        Run(QStringLiteral("callHost(%1)").arg(JavaScriptStringLiteral(url)));
        // Rows that expect no change would pass at once, so the fixed wait gives the call time to
        // act before the check.
        QTest::qWait(400);
        QTRY_VERIFY(FForm->Cell(1, 0) == latitude && FForm->Cell(1, 1) == longitude && Edit()->text() == box);
        QVERIFY(FForm->isVisible());
        // The page's bridge must still be there after every call, including the rejected one.
        QCOMPARE(Run(QStringLiteral("typeof callHost")).toString(), QStringLiteral("function"));
    }

    // Each poll answer is split at its first comma. The latitude runs from after '(' and the
    // longitude keeps its leading blank up to ')'. Text outside the parentheses is dropped. For
    // example, "x(north, east)y" gives "north" and " east", while "(35.5)" gives "35.5)" and an
    // empty longitude. No parenthesis, or an empty answer, writes both cells empty.
    void polling_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::newRow("as the page writes it") << "(35.5, 139.25)"
                                               << "35.5"
                                               << " 139.25";
        QTest::newRow("without blank") << "(35.5,139.25)"
                                       << "35.5"
                                       << "139.25";
        QTest::newRow("empty answer") << ""
                                      << ""
                                      << "";
        QTest::newRow("no parenthesis") << "35.5, 139.25"
                                        << ""
                                        << "";
        QTest::newRow("no comma") << "(35.5)"
                                  << "35.5)"
                                  << "";
        QTest::newRow("texts are not checked") << "x(north, east)y"
                                               << "north"
                                               << " east";
    }
    void polling()
    {
        QFETCH(QString, answer);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        // Both cells start as "old", so the rows that expect empty texts prove that the poll wrote
        // them.
        FForm->SetCell(1, 0, QStringLiteral("old"));
        FForm->SetCell(1, 1, QStringLiteral("old"));
        Answer(QStringLiteral("position"), {answer});
        QTRY_VERIFY_WITH_TIMEOUT(Calls(QStringLiteral("getPosAfter")).size() >= 1, 5000);
        QTRY_COMPARE(FForm->Cell(1, 0), latitude);
        QCOMPARE(FForm->Cell(1, 1), longitude);
    }

    void gridFollowsTheMarker()
    {
        // The two answers are served in turn, so the grid must show the first and then the second.
        Answer(QStringLiteral("position"), {QStringLiteral("(35.1, 135.1)"), QStringLiteral("(36.2, 136.2)")});
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("35.1"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("36.2"), 5000);
        QCOMPARE(FForm->Cell(1, 1), QStringLiteral(" 136.2"));
        // Each poll takes a snapshot first and reads it 100 ms later.
        const TCalls calls = Calls();
        QVERIFY(calls.size() >= 4);
        // Checks the record in pairs: every `getMarkerPos()` is directly followed by its
        // `getPosAfter()`.
        for (qsizetype i = 0; i + 1 < calls.size(); i += 2)
            QCOMPARE(calls.mid(i, 2), TCalls({"getMarkerPos()", "getPosAfter()"}));
    }

    // Hides `getPosAfter` until a `GetMarkerPos` failure is logged, then restores it with an
    // answer. The grid taking "1" shows that polling went on after the failure.
    void failingPollIsLoggedAndPollingGoesOn()
    {
        Run(QStringLiteral("var realGetPosAfter = getPosAfter; window.getPosAfter = undefined;"));
        QTRY_VERIFY_WITH_TIMEOUT(Log().contains(QStringLiteral("> TGoogleMapsForm.GetMarkerPos:")), 5000);
        Run(QStringLiteral("window.getPosAfter = realGetPosAfter; answers.position = ['(1, 2)'];"));
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("1"), 5000);
    }
};

int main(int argc, char** argv)
{
    // `PrepareWindowProcess` runs before any application object exists.
    PrepareWindowProcess();
    // The watched application is required by the `static_cast` in
    // `failingSearchIsShownByItsHandler`.
    TWatchedApplication application(argc, argv);
    TestWindowCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowCommands.moc"
