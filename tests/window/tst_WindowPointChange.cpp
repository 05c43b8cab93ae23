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
#include "core/text/JavaScriptLiteral.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <memory>

namespace {

const QString StartLatitude = QStringLiteral("35.681236"); // where the map page puts the marker
const QString Marunouchi = QStringLiteral("東京都千代田区丸の内一丁目");
const QStringList MarunouchiInformation = {"東京都２３区", "350", "東京都", "千代田区", "1.29"};
const QStringList NoInformation = {"", "", "", "", ""};
const QString PointChanged = QStringLiteral("地点が変わりました。情報取得を押してください");
const QPoint MapCentre(200, 134); // of the map's 400 × 268 view, where the marker starts

} // namespace

// The copy line never pairs one point's coordinates with another point's information: in
// the real window with the real map page, whichever way the point moves after 情報取得, and
// while J-SHIS is still answering. GSI and J-SHIS are local stand-ins.
class TestWindowPointChange : public QObject {
    Q_OBJECT
private:
    void Click(const char* name) { QVERIFY(ClickButton(FForm.get(), name)); }

    QLineEdit* Edit() const { return FForm->findChild<QLineEdit*>(QStringLiteral("Edit1")); }

    QStringList Information() const
    {
        QStringList rows;
        for (int row = 2; row <= 6; ++row)
            rows << FForm->Cell(1, row);
        return rows;
    }

    QStringList Notices()
    {
        return RunInPage(FBrowser->page(),
                         QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#notices .notice'),"
                                        " function (n) { return n.textContent; }).join('\\n')"))
            .toString()
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // Every notice shown from now on, faded or not: a busy machine may look after it faded.
    void RecordNotices()
    {
        RunInPage(FBrowser->page(), QStringLiteral("window.shownNotices = []; (function (show) {"
                                                   " window.showNotice = function (text, lasting) {"
                                                   " window.shownNotices.push(text); return show(text, lasting); };"
                                                   " })(window.showNotice); true"));
    }
    QStringList ShownNotices()
    {
        QStringList shown = RunInPage(FBrowser->page(), QStringLiteral("window.shownNotices.join('\\n')"))
                                .toString()
                                .split(u'\n', Qt::SkipEmptyParts);
        shown.removeDuplicates();
        return shown;
    }

    // Every latitude the grid is given from now on: the polling may take a point back
    // before a busy machine looks.
    void RecordLatitudes()
    {
        FLatitudes.clear();
        auto* grid = FForm->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        QVERIFY(grid);
        connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (item->row() == 0 && item->column() == 1)
                FLatitudes << item->text();
        });
    }
    bool LatitudeLeftTheStart() const
    {
        return std::any_of(FLatitudes.begin(), FLatitudes.end(),
                           [](const QString& latitude) { return latitude != StartLatitude; });
    }

    // The rows emptied by a move make コピー ask first: the line is copied as the user agrees.
    QString CopiedLine()
    {
        const TQuestionAnswerer answerer(QStringLiteral("CopyAnyway"));
        QGuiApplication::clipboard()->clear();
        if (!ClickButton(FForm.get(), "SpeedButton5"))
            return QStringLiteral("<no copy button>");
        return QGuiApplication::clipboard()->text();
    }

    // Moves the marker the way the user (or the page) does.
    void Move(const QString& how)
    {
        QWidget* surface = FBrowser->focusProxy();
        QVERIFY(surface);
        if (how == u"drag") {
            const QPoint grip = MapCentre - QPoint(0, 20); // on the marker's body, above its tip
            const QPoint shift(60, 40);
            QTest::mousePress(surface, Qt::LeftButton, {}, grip);
            for (int step = 1; step <= 6; ++step) {
                QTest::mouseMove(surface, grip + shift * step / 6);
                QTest::qWait(30);
            }
            QTest::mouseRelease(surface, Qt::LeftButton, {}, grip + shift);
        } else if (how == u"map click") {
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(60, 200));
        } else if (how == u"search") {
            Edit()->setText(QStringLiteral("東京都新宿区西新宿2-8-1"));
            Click("SearchEditButton1");
        } else if (how == u"page call") {
            RunInPage(FBrowser->page(), QStringLiteral("callHost('SetLatLon', [35.7, 139.7])"));
        } else {
            QFAIL(qPrintable(how));
        }
    }

    // 情報取得 at the marker's first place.
    void LookUpTheStartPoint()
    {
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), StartLatitude, 10000);
        QVERIFY(ClickButton(FForm.get(), "SpeedButton1"));
        QCOMPARE(Edit()->text(), Marunouchi);
        Click("SpeedButton2");
        QCOMPARE(Information(), MarunouchiInformation);
        QCOMPARE(FForm->Cell(1, 0), StartLatitude);
    }

    TFakeGsi FGsi;
    TFakeJshis FJshis;
    QTemporaryDir FWork;
    QStringList FLatitudes;
    std::unique_ptr<TGoogleMapsForm> FForm;
    QWebEngineView* FBrowser = nullptr;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(StartWindowStandIns(FGsi, FJshis, FWork.path()), qPrintable(FJshis.Error())); }

    void init()
    {
        AppClosing = false;
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        QVERIFY(FJshis.SetScenario(QStringLiteral("arv")));
        FForm = std::make_unique<TGoogleMapsForm>();
        FBrowser = FForm->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
        TPageLoadWatch mapPage(FBrowser, MapPageUrl());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QVERIFY(mapPage.Wait());
    }
    void cleanup()
    {
        FJshis.Release();
        FForm.reset();
    }

    void movingThePointTakesItsInformationAway_data()
    {
        QTest::addColumn<QString>("how");
        // What 情報取得 writes next, as the notice asks: the new point's own (the drag lands
        // where the stand-in answers 中央区; at sea, with no address, the amplification only);
        // none for a point the page
        // reports while its marker stays, which the polling takes back.
        QTest::addColumn<QStringList>("after");
        QTest::newRow("drag") << "drag" << QStringList{"東京都２３区", "350", "東京都", "中央区", "1.29"};
        QTest::newRow("map click") << "map click" << QStringList{"", "", "", "", "1.29"};
        QTest::newRow("search") << "search" << QStringList{"東京都２３区", "350", "東京都", "新宿区", "1.29"};
        QTest::newRow("page call") << "page call" << QStringList();
    }
    void movingThePointTakesItsInformationAway()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, after);
        LookUpTheStartPoint();

        RecordLatitudes();
        RecordNotices();
        Move(how);

        QTRY_VERIFY_WITH_TIMEOUT(LatitudeLeftTheStart(), 10000);
        if (!after.isEmpty()) // a point the page only reported is taken back
            QVERIFY(FForm->Cell(1, 0) != StartLatitude);
        QCOMPARE(Information(), NoInformation);
        QTRY_COMPARE(ShownNotices(), QStringList{PointChanged});
        if (how == u"drag") {
            QTest::qWait(500); // the browser paints the notice a frame later
            const QString screenshot = QCoreApplication::applicationDirPath()
                + QStringLiteral("/window-point-changed.png");
            QVERIFY(FForm->grab().save(screenshot));
            qInfo("screenshot: %s", qPrintable(screenshot));
        }
        const QString line = CopiedLine();
        QVERIFY2(line.endsWith(QStringLiteral(",エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=")),
                 qPrintable(line));

        // The way on that the notice names: 情報取得 fills the rows for the new point, never
        // with the area of the point before.
        if (!after.isEmpty()) {
            Click("SpeedButton2");
            QCOMPARE(Information(), after);
        }
        QCOMPARE(ReadErrorLog(FWork.path()), QString());
    }

    // The polling rewrites the same point every second: that is no move.
    void theSamePointKeepsItsInformation()
    {
        LookUpTheStartPoint();
        QTest::qWait(2500); // two polls at least
        QCOMPARE(FForm->Cell(1, 0), StartLatitude);
        QCOMPARE(Information(), MarunouchiInformation);
        QCOMPARE(Notices(), QStringList{});
    }

    // A search pressed just before 情報取得 lands while J-SHIS is still answering: the answer
    // belongs to the point before and is not written beside the new one.
    void answerForThePointBeforeIsNotWritten_data()
    {
        QTest::addColumn<bool>("earlierLookUp");
        QTest::newRow("first look-up") << false;
        QTest::newRow("after a look-up at another point") << true;
    }
    void answerForThePointBeforeIsNotWritten()
    {
        QFETCH(bool, earlierLookUp);
        if (earlierLookUp)
            LookUpTheStartPoint();
        else
            QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), StartLatitude, 10000);
        QVERIFY(FJshis.SetScenario(QStringLiteral("held")));
        RecordNotices();
        FForm->SetAddress(Marunouchi); // as the page hands over the point's address
        bool moved = false;
        QTimer::singleShot(0, FForm.get(), [&] {
            // Inside the wait for J-SHIS, which holds its answer back.
            QTRY_COMPARE(FJshis.Requests().size(), 1);
            FBrowser->page()->runJavaScript(
                QStringLiteral("codeAddress(%1)")
                    .arg(JavaScriptStringLiteral(QStringLiteral("東京都新宿区西新宿2-8-1"))));
            QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("35.689634"), 10000);
            moved = true;
            QVERIFY(FJshis.Release());
        });

        Click("SpeedButton2");

        QVERIFY(moved);
        QCOMPARE(FJshis.Requests().size(), 1);
        QCOMPARE(FForm->Cell(1, 0), QStringLiteral("35.689634"));
        QCOMPARE(Information(), NoInformation);
        QTRY_COMPARE(ShownNotices(), QStringList{PointChanged});
        QVERIFY2(!CopiedLine().contains(QStringLiteral("1.29")), qPrintable(QGuiApplication::clipboard()->text()));
        QCOMPARE(ReadErrorLog(FWork.path()), QString());
    }
};

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindowPointChange test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowPointChange.moc"
