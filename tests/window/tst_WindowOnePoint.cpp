#include "FakeGsi.h"
#include "FakeJshis.h"
#include "PageScript.h"
#include "WindowStandIns.h"
#include "WindowTesting.h"
#include "app/GoogleMapsUnit.h"
#include "app/MapPageScheme.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"
#include "core/system/AppState.h"
#include "core/text/NumberText.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

// One point, one address, one answer: whatever the user does before コピー, the copied line
// never pairs the marker's coordinates with another place's area. The real window and map
// page against the stand-ins of GSI and J-SHIS.
//
// The flows as a hostile user walks them (each row of paths_data ends in コピー):
//   follows the notice to the letter   drag after 情報取得, then 情報取得 as the notice says
//   presses in another order           住所取得, drag, 情報取得; 情報取得 with an empty box;
//                                      a typed address never searched, then 情報取得
//   a service fails in the middle      住所取得 fails at the new point, then 情報取得
//   a list in between                  a search with candidates, one chosen, then 情報取得
//   the point moves in the middle      a click between the polling's snapshot and its write
// Beside them: コピー of an incomplete line asks first, and a page call that fails is logged.
// The stretches east of the start that the stand-in answers for (tests/fixtures/fake_gsi.py)
// belong to 中央区, the start itself to 千代田区: the same area code, another municipality.
// In the farther stretch each point's first address question fails, once per run of the
// stand-in: a row that needs that failure drags to a point no other row drags to.

namespace {

const QString StartLatitude = QStringLiteral("35.681236");
const QStringList Chiyoda = {"東京都２３区", "350", "東京都", "千代田区", "1.29"};
const QStringList Chuo = {"東京都２３区", "350", "東京都", "中央区", "1.29"};
const QStringList Fuchu = {"東京都多摩東部", "351", "東京都", "府中市", "1.29"};
const QString AddressTaken = QStringLiteral("マーカ位置の住所を取得して情報を取得しました");
const QString TypedNotSearched = QStringLiteral(
    "入力した住所は検索されていないため、マーカ位置の住所で情報を取得しました（入力は Ctrl+Z で戻せます）");
const QPoint MapCentre(200, 134); // of the map's 400 × 268 view, where the marker starts

QString LineOf(const QString& latitude, const QString& longitude, const QStringList& information)
{
    const QStringList keys = {"緯度", "経度", "エリア名", "エリアコード", "都道府県", "市区町村", "地盤増幅率"};
    const QStringList values = QStringList{latitude, longitude} + information;
    QStringList pairs;
    for (int row = 0; row < keys.size(); ++row)
        pairs << keys[row] + u'=' + values.value(row);
    return pairs.join(u',');
}

} // namespace

class TestWindowOnePoint : public QObject {
    Q_OBJECT
private:
    QLineEdit* Edit() const { return FForm->findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    QVariant Run(const QString& script) { return RunInPage(FBrowser->page(), script); }

    QStringList Notices()
    {
        return Run(QStringLiteral("Array.from(document.querySelectorAll('#notices .notice'),"
                                  " function (n) { return n.textContent; })"))
            .toStringList();
    }

    // The marker's point as the page gives it to the polling: "(lat, lon)" -> {lat, " lon"}.
    QStringList MarkerPoint()
    {
        QString position = Run(QStringLiteral("(function () { getMarkerPos(); return getPosAfter(); })()")).toString();
        position.remove(u'(').remove(u')');
        const QStringList parts = position.split(u',');
        return parts.size() == 2 ? parts : QStringList{position};
    }

    // Returns once the marker rests where the drag left it and the window has that point: the
    // browser hands the mouse to the page later than the test sends it, and a tick in the
    // meantime writes a point of the way there, so a change of the grid alone is no landing.
    void Drag(const QPoint& shift)
    {
        const QString before = FForm->Cell(1, 0);
        QWidget* surface = FBrowser->focusProxy();
        QVERIFY(surface);
        // Set after the map's own handlers of the release, which end the drag.
        Run(QStringLiteral("window.dragReleased = false;"
                           "window.addEventListener('mouseup', function () {"
                           "  setTimeout(function () { window.dragReleased = true; });"
                           "}, { capture: true, once: true });"));
        const QPoint grip = MapCentre - QPoint(0, 20); // on the marker's body, above its tip
        QTest::mousePress(surface, Qt::LeftButton, {}, grip);
        for (int step = 1; step <= 6; ++step) {
            QTest::mouseMove(surface, grip + shift * step / 6);
            QTest::qWait(30);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, grip + shift);
        QTRY_VERIFY_WITH_TIMEOUT(Run(QStringLiteral("window.dragReleased")).toBool(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(IsMarkerPoint(FForm->Cell(1, 0), FForm->Cell(1, 1)), 5000);
        QVERIFY(FForm->Cell(1, 0) != before);
    }

    // The coordinates as the window reads them (the page's texts and the window's own differ
    // in their digits) are the marker's.
    bool IsMarkerPoint(const QString& latitude, const QString& longitude)
    {
        const QStringList marker = MarkerPoint();
        return marker.size() == 2 && TextToNumber<float>(latitude) == TextToNumber<float>(marker[0])
            && TextToNumber<float>(longitude) == TextToNumber<float>(marker[1]);
    }

    // Typed as a Japanese input method hands it over; nothing is searched.
    void Type(const QString& text)
    {
        Edit()->setFocus();
        Edit()->clear();
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(Edit(), &typed);
        QCOMPARE(Edit()->text(), text);
    }

    void Search(const QString& text)
    {
        Type(text);
        QTest::keyClick(Edit(), Qt::Key_Return);
    }

    void ClickAtSea()
    {
        const QString before = FForm->Cell(1, 0);
        QTest::mouseClick(FBrowser->focusProxy(), Qt::LeftButton, {}, QPoint(60, 200));
        QTRY_VERIFY(FForm->Cell(1, 0) != before);
    }

    // Searches a text with several places and takes the first one offered, by keyboard.
    void ChooseFirstCandidate(const QString& text, const QString& chosen)
    {
        Search(text);
        QTRY_COMPARE_WITH_TIMEOUT(
            Run(QStringLiteral("document.querySelectorAll('.candidates .pick-option').length")).toInt(), 2, 5000);
        QTRY_COMPARE(QApplication::focusWidget(), FBrowser->focusProxy());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Edit()->text(), chosen, 5000);
    }

    // The page clicks the map (at a point of the first stretch) right after the polling has
    // taken its snapshot, and hands the snapshot over only once the click's point has reached
    // the window. The test waits for the click's point without asking the page anything: a
    // script of the test's own, waiting inside the tick, would change what the tick meets.
    // Every latitude the grid shows is recorded until the next tick begins, which is after the
    // gap's tick has written what it writes: the later ticks would hide a stale write again.
    void ClickInTheTicksGap()
    {
        const QString before = FForm->Cell(1, 0);
        QStringList latitudes;
        auto* grid = FForm->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        QVERIFY(grid);
        const QMetaObject::Connection recording = connect(
            grid, &QTableWidget::itemChanged, this, [&latitudes](QTableWidgetItem* item) {
                if (item->column() == 1 && item->row() == 0 && latitudes.value(latitudes.size() - 1) != item->text())
                    latitudes << item->text();
            });
        Run(QStringLiteral("(function () {"
                           "  var snapshot = window.getMarkerPos, gapTaken = false;"
                           "  window.ticksAfterGap = 0;"
                           "  window.getMarkerPos = function () {"
                           "    if (gapTaken) {"
                           "      ++window.ticksAfterGap;"
                           "      return snapshot();"
                           "    }"
                           "    gapTaken = true;"
                           "    snapshot();"
                           "    var map = document.getElementById('map'), r = map.getBoundingClientRect();"
                           "    map.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true,"
                           "      clientX: r.left + 260, clientY: r.top + 174 }));"
                           // The click's point reaches the window before the snapshot does,
                           // however slow the way of its call is.
                           "    var handOver = window.getPosAfter;"
                           "    window.getPosAfter = function () {"
                           "      window.getPosAfter = handOver;"
                           "      for (var until = performance.now() + 300; performance.now() < until;) {}"
                           "      return handOver();"
                           "    };"
                           "  };"
                           "})()"));
        // The tick that meets the click ends soon after; the next one comes a second later.
        QTRY_VERIFY_WITH_TIMEOUT(FForm->Cell(1, 0) != before, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Run(QStringLiteral("window.ticksAfterGap")).toInt() > 0, 5000);
        disconnect(recording);
        // The click's point, and never again the point before it.
        QVERIFY(!latitudes.isEmpty());
        QVERIFY2(!latitudes.contains(before), qPrintable(latitudes.join(u'|')));
    }

    void Step(const QString& step)
    {
        if (step == u"住所取得")
            QVERIFY(ClickButton(FForm.get(), "SpeedButton1"));
        else if (step == u"情報取得")
            QVERIFY(ClickButton(FForm.get(), "SpeedButton2"));
        else if (step == u"drag")
            Drag(QPoint(60, 40));
        else if (step == u"drag farther")
            Drag(QPoint(150, 60));
        else if (step == u"drag elsewhere farther")
            Drag(QPoint(170, 80));
        else if (step == u"type")
            Type(QStringLiteral("東京都新宿区西新宿二丁目"));
        else if (step == u"candidate")
            ChooseFirstCandidate(QStringLiteral("府中市"), QStringLiteral("東京都府中市"));
        else if (step == u"click in the gap")
            ClickInTheTicksGap();
        else if (step == u"click at sea")
            ClickAtSea();
        else if (step == u"search fails")
            Search(QStringLiteral("サーバーエラー"));
        else if (step == u"J-SHIS fails")
            QVERIFY(FJshis.SetScenario(QStringLiteral("500")));
        else
            QFAIL(qPrintable(step));
    }

    // コピー, answering its question (if it asks) with the button of that object name; a
    // question that was not expected is refused, and FQuestion says that it came.
    QString Copy(const QString& answer = QStringLiteral("DoNotCopy"), const QString& screenshot = QString())
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const TQuestionAnswerer answerer(answer, screenshot);
        if (!ClickButton(FForm.get(), "SpeedButton5"))
            return QStringLiteral("<no copy button>");
        FQuestion = answerer.Questions().join(u'\n');
        return QGuiApplication::clipboard()->text();
    }

    // The window as the user sees it, once the browser has painted the notices.
    void Screenshot(const QString& name)
    {
        QTest::qWait(300);
        const QString path = QCoreApplication::applicationDirPath() + u'/' + QString(name).replace(u' ', u'_');
        QVERIFY(FForm->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

    TFakeGsi FGsi;
    TFakeJshis FJshis;
    QTemporaryDir FWork;
    std::unique_ptr<TGoogleMapsForm> FForm;
    QWebEngineView* FBrowser = nullptr;
    QString FQuestion;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(StartWindowStandIns(FGsi, FJshis, FWork.path()), qPrintable(FJshis.Error())); }

    void init()
    {
        AppClosing = false;
        FQuestion.clear();
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        QVERIFY(FJshis.SetScenario(QStringLiteral("arv")));
        FForm = std::make_unique<TGoogleMapsForm>();
        FBrowser = FForm->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
        TPageLoadWatch mapPage(FBrowser, MapPageUrl());
        FForm->show();
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        QVERIFY(mapPage.Wait());
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), StartLatitude, 10000);
    }
    void cleanup() { FForm.reset(); }

    void paths_data()
    {
        QTest::addColumn<QStringList>("steps"); // then コピー
        QTest::addColumn<QStringList>("information");
        QTest::addColumn<QString>("notice"); // what the last 情報取得 said; empty: nothing of its own
        QTest::newRow("drag after 情報取得, then 情報取得")
            << QStringList{"住所取得", "情報取得", "drag", "情報取得"} << Chuo << AddressTaken;
        QTest::newRow("住所取得, drag, 情報取得")
            << QStringList{"住所取得", "drag", "情報取得"} << Chuo << AddressTaken;
        QTest::newRow("住所取得 fails after a drag, then 情報取得")
            << QStringList{"住所取得", "drag farther", "住所取得", "情報取得"} << Chuo << AddressTaken;
        QTest::newRow("typed, not searched, then 情報取得")
            << QStringList{"type", "情報取得"} << Chiyoda << TypedNotSearched;
        QTest::newRow("empty box, then 情報取得") << QStringList{"情報取得"} << Chiyoda << AddressTaken;
        QTest::newRow("candidate chosen, then 情報取得") << QStringList{"candidate", "情報取得"} << Fuchu << "";
        QTest::newRow("click in the polling's gap, then 情報取得")
            << QStringList{"住所取得", "情報取得", "click in the gap", "情報取得"} << Chuo << AddressTaken;
    }
    void paths()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, information);
        QFETCH(QString, notice);
        for (const QString& step : steps) {
            Step(step);
            if (QTest::currentTestFailed())
                return;
        }
        if (!notice.isEmpty()) {
            QTRY_VERIFY2(Notices().contains(notice), qPrintable(Notices().join(u'|')));
            Screenshot(QStringLiteral("window-path-%1.png").arg(QTest::currentDataTag()));
        }
        // The grid shows the marker's point as the polling writes it.
        const QStringList marker = MarkerPoint();
        QCOMPARE(marker.size(), 2);
        QTRY_COMPARE(FForm->Cell(1, 0), marker[0]);
        QCOMPARE(FForm->Cell(1, 1), marker[1]);
        // J-SHIS was asked for that point, the last time it was asked.
        const QJsonArray requests = FJshis.Requests();
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.last().toObject()[QStringLiteral("target")].toString(),
                 QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position=%1,%2&epsg=4326")
                     .arg(NumberToText(double(TextToNumber<float>(marker[1]))),
                          NumberToText(double(TextToNumber<float>(marker[0])))));

        QCOMPARE(Copy(), LineOf(marker[0], marker[1], information));
        QCOMPARE(FQuestion, QString());
        if (QTest::currentDataTag() == QLatin1String("typed, not searched, then 情報取得")) {
            // The typed text is not lost: it comes back as an edit of the box would.
            Edit()->setFocus();
            QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(Edit()->text(), QStringLiteral("東京都新宿区西新宿二丁目"));
        }
        QCOMPARE(ReadErrorLog(FWork.path()), QString());
    }

    // Each failure names the service that failed, on the map; with no address for the marker
    // nothing is looked up.
    void failuresNameTheirService_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("requests"); // to J-SHIS
        QTest::addColumn<QString>("city"); // afterwards
        QTest::newRow("search") << QStringList{"search fails"} << "国土地理院の住所検索と通信できません" << 0 << "";
        QTest::newRow("address") << QStringList{"drag elsewhere farther", "住所取得"}
                                 << "国土地理院の住所取得と通信できません" << 0 << "";
        QTest::newRow("J-SHIS") << QStringList{"J-SHIS fails", "情報取得"}
                                << "J-SHIS から地盤増幅率を取得できません（詳細は HelperError.log）" << 1 << "千代田区";
        QTest::newRow("no address at sea")
            << QStringList{"click at sea", "情報取得"}
            << "マーカ位置の住所を取得できないため、地盤増幅率だけを取得しました" << 1 << "";
    }
    void failuresNameTheirService()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, notice);
        QFETCH(int, requests);
        QFETCH(QString, city);
        for (const QString& step : steps) {
            Step(step);
            if (QTest::currentTestFailed())
                return;
        }
        QTRY_VERIFY2(Notices().contains(notice), qPrintable(Notices().join(u'|')));
        Screenshot(QStringLiteral("window-notice-%1.png").arg(QTest::currentDataTag()));
        QCOMPARE(FJshis.Requests().size(), requests);
        // No area is ever resolved from an address that is not the marker's.
        QCOMPARE(FForm->Cell(1, 5), city);
    }

    // The point moves while 情報取得 waits for the marker's address: the address that comes is
    // the point's before, and nothing is looked up with it.
    void pointMovedDuringTheAddressQuestion()
    {
        Search(QStringLiteral("35, 135")); // a point whose address comes only after 2.5 s
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("35"), 5000);
        Type(QStringLiteral("京都"));
        QTimer::singleShot(500, this, [this] { Run(QStringLiteral("codeAddress('35.6805, 139.7684')")); });

        QVERIFY(ClickButton(FForm.get(), "SpeedButton2"));

        QCOMPARE(FForm->Cell(1, 0), QStringLiteral("35.6805"));
        QCOMPARE(FJshis.Requests().size(), 0);
        for (int row = 2; row <= 6; ++row)
            QCOMPARE(FForm->Cell(1, row), QString());
        const QString moved = QStringLiteral("住所の取得中に地点が変わりました。もう一度情報取得を押してください");
        QTRY_VERIFY2(Notices().contains(moved), qPrintable(Notices().join(u'|')));
        Screenshot(QStringLiteral("window-notice-moved-during-the-address.png"));
        // The next 情報取得 is the one the notice asks for.
        QVERIFY(ClickButton(FForm.get(), "SpeedButton2"));
        QCOMPARE(FForm->Cell(1, 5), QStringLiteral("中央区"));
    }

    // The point moves while コピー's question waits: the line asked about is gone, and
    // nothing is copied.
    void pointMovedDuringTheQuestionIsNotCopied()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTimer mover;
        connect(&mover, &QTimer::timeout, this, [&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!question || !question->isVisible())
                return;
            mover.stop();
            Run(QStringLiteral("codeAddress('35.6805, 139.7684')"));
            QTRY_COMPARE(FForm->Cell(1, 0), QStringLiteral("35.6805"));
            question->findChild<QPushButton*>(QStringLiteral("CopyAnyway"))->click();
        });
        mover.start(20);

        QVERIFY(ClickButton(FForm.get(), "SpeedButton5"));

        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QTRY_VERIFY2(Notices().contains(QStringLiteral("地点が変わったため、コピーしませんでした")),
                     qPrintable(Notices().join(u'|')));
        QVERIFY(!Notices().contains(QStringLiteral("コピーしました")));
        Screenshot(QStringLiteral("window-notice-moved-during-the-question.png"));
    }

    // A line with rows that are empty or failed goes to the clipboard only when the user says
    // so; 「コピーしました」 only for what was copied.
    void incompleteLineAsksFirst_data()
    {
        QTest::addColumn<QString>("scenario"); // of J-SHIS
        QTest::addColumn<QString>("answer");   // the button pressed
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("factor"); // row 6 afterwards
        QTest::addColumn<bool>("copied");
        const QString noFactor = QStringLiteral("地盤増幅率が取得できていません。このままコピーしますか？");
        QTest::newRow("failed factor, copied anyway") << "500"
                                                      << "CopyAnyway" << noFactor << "error" << true;
        QTest::newRow("failed factor, not copied") << "500"
                                                   << "DoNotCopy" << noFactor << "error" << false;
        QTest::newRow("nothing looked up, not copied")
            << ""
            << "DoNotCopy"
            << QStringLiteral(
                   "エリア名、エリアコード、都道府県、市区町村、地盤増幅率が取得できていません。このままコピーしますか？")
            << "" << false;
    }
    void incompleteLineAsksFirst()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QString, factor);
        QFETCH(bool, copied);
        if (!scenario.isEmpty()) {
            QVERIFY(FJshis.SetScenario(scenario));
            QVERIFY(ClickButton(FForm.get(), "SpeedButton2"));
        }
        QCOMPARE(FForm->Cell(1, 6), factor);
        QTest::qWait(3500); // the notices of 情報取得 fade

        const QString line = Copy(answer,
                                  QTest::currentDataTag() == QLatin1String("failed factor, copied anyway")
                                      ? QStringLiteral("window-copy-question.png")
                                      : QString());

        QCOMPARE(FQuestion, question);
        const QString expected = LineOf(FForm->Cell(1, 0), FForm->Cell(1, 1),
                                        scenario.isEmpty()
                                            ? QStringList{"", "", "", "", ""}
                                            : QStringList{"東京都２３区", "350", "東京都", "千代田区", factor});
        QCOMPARE(line, copied ? expected : QStringLiteral("before"));
        QTest::qWait(300);
        QCOMPARE(Notices().contains(QStringLiteral("コピーしました")), copied);
    }

    // Whatever the page hands the window that it cannot take is written to the error log
    // under the window's context.
    void failingPageCallIsLogged_data()
    {
        QTest::addColumn<QString>("call"); // run in the page
        QTest::addColumn<QString>("logged");
        QTest::newRow("argument that does not convert")
            << "callHost('SetLatLon', ['north', 139])"
            << "TGoogleMapsForm\\.ScriptGateCallError:Argument not converted: SetLatLon argument 1: \"north\"$";
        QTest::newRow("method that throws") << "callHost('SetLatLon', [1e39, 139])"
                                            << "TGoogleMapsForm\\.ScriptGateCallError:.*out of the range of Single\\.$";
        QTest::newRow("method the window lacks")
            << "callHost('SetNothing', [1])"
            << "TGoogleMapsForm\\.ScriptGateCallError:Method not found: SetNothing$";
    }
    void failingPageCallIsLogged()
    {
        QFETCH(QString, call);
        QFETCH(QString, logged);
        Run(call);
        const QRegularExpression entry(QStringLiteral("^\\d{8}-\\d{6}> ") + logged);
        QTRY_VERIFY2_WITH_TIMEOUT(entry.match(ReadErrorLog(FWork.path())).hasMatch(),
                                  qPrintable(ReadErrorLog(FWork.path())), 5000);
        QCOMPARE(FForm->Cell(1, 0), StartLatitude);
    }
};

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindowOnePoint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowOnePoint.moc"
