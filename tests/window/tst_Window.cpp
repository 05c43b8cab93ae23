/*
 * Tests the main map form inside the test process: init builds a fresh TGoogleMapsForm before
 * every test and cleanup destroys it, so each test starts from a form that has never been shown.
 * The tests look controls up by object name and check the form's fixed size, the controls' places,
 * captions, icons and read-only grid. Others check that the first showing fills the key column and
 * loads the map page, that later showings leave both alone, that construction records the current
 * directory, and that closing sets AppClosing. The last test checks that an exception thrown in an
 * event handler reaches the application, which shows it and keeps its loop running.
 */
#include "PageScript.h"
#include "WindowTesting.h"
#include "app/GoogleMapsUnit.h"
#include "app/MapPageScheme.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"
#include "core/base/Exception.h"
#include "core/system/AppState.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <memory>

namespace {

// Searches every descendant, not just direct children, by object name; gives null when no widget
// has that name or it is not a Control.
template <typename Control>
Control* Find(QWidget* window, const char* name)
{
    return window->findChild<Control*>(QLatin1String(name));
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // AppClosing is global state, and a test that closes the form leaves it true, so it is
        // reset before every test.
        AppClosing = false;
        FForm = std::make_unique<TGoogleMapsForm>();
    }
    // Destroying the form here keeps one test's showing from leaking into the next;
    // firstShowingWritesTheKeysAndLoadsTheMap needs a form whose browser is still at about:blank.
    void cleanup() { FForm.reset(); }

    void hasAFixedClientArea()
    {
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        // Size, minimum and maximum must all be 640 by 300, which means the user cannot resize the
        // window.
        QCOMPARE(FForm->size(), QSize(640, 300));
        QCOMPARE(FForm->minimumSize(), QSize(640, 300));
        QCOMPARE(FForm->maximumSize(), QSize(640, 300));
        QCOMPARE(FForm->windowTitle(), QStringLiteral("Sondrava"));
    }

    // A desktop ties the window to its menu entry by the class the window gives X (WM_CLASS)
    // or by the entry's name the application announces: the entry agrees with both.
    void desktopEntryMatchesTheWindow()
    {
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(FForm->winId()), QStringLiteral("WM_CLASS")});
        QVERIFY(xprop.waitForFinished(10000));
        const QString answer = QString::fromUtf8(xprop.readAllStandardOutput());
        // xprop prints the instance and the class; the capture is the second string, so
        // WM_CLASS(STRING) = "a", "B" followed by a newline yields B.
        const QRegularExpressionMatch windowClass =
            QRegularExpression(QStringLiteral("^WM_CLASS\\(STRING\\) = \"[^\"]*\", \"([^\"]*)\"\n$")).match(answer);
        QVERIFY2(windowClass.hasMatch(), qPrintable(answer));
        // The desktop entry is read as an INI file, which makes the group and key the path Desktop
        // Entry/StartupWMClass.
        const QSettings entry(QStringLiteral(SONDRAVA_DESKTOP_ENTRY), QSettings::IniFormat);
        QCOMPARE(entry.value(QStringLiteral("Desktop Entry/StartupWMClass")).toString(), windowClass.captured(1));
        // Qt keeps the desktop file name without its suffix, so ".desktop" is added before
        // comparing it with the entry's file name.
        QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"),
                 QFileInfo(QStringLiteral(SONDRAVA_DESKTOP_ENTRY)).fileName());
    }

    void controlsStandWhereTheyBelong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // relative to the window
        QTest::newRow("ToolBar1") << "ToolBar1" << QRect(0, 0, 640, 32);
        QTest::newRow("Edit1") << "Edit1" << QRect(8, 5, 273, 22);
        QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(289, 4, 80, 24);
        QTest::newRow("SpeedButton4") << "SpeedButton4" << QRect(377, 4, 80, 24);
        QTest::newRow("SpeedButton3") << "SpeedButton3" << QRect(465, 4, 80, 24);
        QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(553, 4, 80, 24);
        QTest::newRow("Layout2") << "Layout2" << QRect(400, 32, 240, 268);
        // Layout1 sits 8 px inside Layout2 on its left and right and 16 px below its top;
        // StringGrid1's 217 px height leaves room for ToolBar2 at y 267.
        QTest::newRow("Layout1") << "Layout1" << QRect(408, 48, 224, 252);
        QTest::newRow("StringGrid1") << "StringGrid1" << QRect(408, 48, 224, 217);
        QTest::newRow("ToolBar2") << "ToolBar2" << QRect(408, 267, 224, 32);
        QTest::newRow("SpeedButton5") << "SpeedButton5" << QRect(560, 271, 72, 24);
        QTest::newRow("WebBrowser1") << "WebBrowser1" << QRect(0, 32, 400, 268);
    }
    void controlsStandWhereTheyBelong()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        auto* control = Find<QWidget>(FForm.get(), qPrintable(name));
        QVERIFY(control);
        // Nested controls report their positions relative to their parents, so the origin is
        // mapped into the window's coordinates first.
        const QRect actual(control->mapTo(FForm.get(), QPoint(0, 0)), control->size());
        QCOMPARE(actual, geometry);
    }

    void speedButtonsHaveCaptionsHintsAndIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::newRow("1") << "SpeedButton1"
                           << "住所取得"
                           << "マーカ位置の住所を取得する";
        QTest::newRow("4") << "SpeedButton4"
                           << "中央移動"
                           << "地図の中央にマーカを移動する";
        QTest::newRow("3") << "SpeedButton3"
                           << "地図移動"
                           << "マーカが中央になるように地図を移動する";
        QTest::newRow("2") << "SpeedButton2"
                           << "情報取得"
                           << "地盤増幅率などの情報を取得する\n出典：防災科研 J-SHIS";
        QTest::newRow("5") << "SpeedButton5"
                           << "コピー"
                           << "データをクリップボードにコピーする";
    }
    void speedButtonsHaveCaptionsHintsAndIcons()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        auto* button = Find<QToolButton>(FForm.get(), qPrintable(name));
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), hint);
        // The icon must really draw something: a missing resource gives an empty pixmap.
        const QImage image = button->icon().pixmap(QSize(18, 18), 2.0).toImage();
        QVERIFY(!image.isNull());
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }

    void addressBoxHasItsPromptAndSearchButton()
    {
        auto* edit = Find<QLineEdit>(FForm.get(), "Edit1");
        QCOMPARE(edit->placeholderText(), QStringLiteral("住所から選択"));
        auto* search = Find<QToolButton>(edit, "SearchEditButton1");
        QVERIFY(search);
        QCOMPARE(search->size(), QSize(28, 18));
        QCOMPARE(search->focusPolicy(), Qt::NoFocus);
        QVERIFY(!search->icon().isNull());
    }

    void gridIsReadOnlyWithMovableColumns()
    {
        auto* grid = Find<QTableWidget>(FForm.get(), "StringGrid1");
        QCOMPARE(grid->rowCount(), 8);
        QCOMPARE(grid->columnCount(), 2);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("キー"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("値"));
        QCOMPARE(grid->columnWidth(0), 90);
        QCOMPARE(grid->columnWidth(1), 129);
        QVERIFY(grid->horizontalHeader()->sectionsMovable());
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        // NoEditTriggers alone does not settle it: every cell must also have an item whose flags
        // lack ItemIsEditable.
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 2; ++column)
                QVERIFY(!(grid->item(row, column)->flags() & Qt::ItemIsEditable));
    }

    void firstShowingWritesTheKeysAndLoadsTheMap()
    {
        auto* browser = Find<QWebEngineView>(FForm.get(), "WebBrowser1");
        // Before the first showing the browser has not navigated and the grid is still empty.
        QCOMPARE(browser->url(), QUrl(QStringLiteral("about:blank")));
        QCOMPARE(FForm->Cell(0, 0), QString());

        // The watch is set up before show() so that a load starting during show() is not missed.
        TPageLoadWatch mapPage(browser, MapPageUrl());
        FForm->show();
        // There are eight rows, and the last key is empty.
        const QStringList keys = {"緯度", "経度", "エリア名", "エリアコード", "都道府県", "市区町村", "地盤増幅率", ""};
        for (int row = 0; row < 8; ++row)
            QCOMPARE(FForm->Cell(0, row), keys[row]);
        for (int row = 0; row < 8; ++row)
            QCOMPARE(FForm->Cell(1, row), QString());
        QCOMPARE(browser->url(), MapPageUrl());
        QVERIFY(mapPage.Wait());
        // getPosAfter is defined by the map page's script, so its presence shows that the page
        // really ran.
        QCOMPARE(RunInPage(browser->page(), QStringLiteral("typeof getPosAfter")).toString(),
                 QStringLiteral("function"));
    }

    void laterShowingsChangeNothing()
    {
        auto* browser = Find<QWebEngineView>(FForm.get(), "WebBrowser1");
        TPageLoadWatch mapPage(browser, MapPageUrl());
        FForm->show();
        QVERIFY(mapPage.Wait());
        // A marker in the key column: if a second showing rewrote the keys, this cell would go
        // back to エリア名.
        FForm->SetCell(0, 2, QStringLiteral("changed"));
        QSignalSpy navigations(browser, &QWebEngineView::urlChanged);
        QSignalSpy loads(browser, &QWebEngineView::loadStarted);
        FForm->hide();
        FForm->show();
        // The wait gives any delayed navigation or reload time to start before the spies are read.
        QTest::qWait(300);
        QCOMPARE(FForm->Cell(0, 2), QStringLiteral("changed"));
        QCOMPARE(navigations.size(), 0);
        QCOMPARE(loads.size(), 0);
    }

    void creationTakesTheCurrentDirectory()
    {
        QTemporaryDir directory;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(directory.path()));
        // The form built here replaces the one from init, so it records the temporary directory.
        FForm = std::make_unique<TGoogleMapsForm>();
        // The previous directory is restored before the comparison, which can end the test, so the
        // process never stays in a directory that is about to be deleted.
        QDir::setCurrent(previous);
        // The comparison uses the canonical path, which removes any symbolic links in the
        // temporary directory's path.
        QCOMPARE(AppDirectory, QDir(directory.path()).canonicalPath());
    }

    void closingSetsAppClosing()
    {
        FForm->show();
        QVERIFY(!AppClosing);
        // true means the form accepted the close.
        QVERIFY(FForm->close());
        QVERIFY(AppClosing);
    }

    void escapingFailureIsShownAndTheLoopGoesOn()
    {
        // The cast works because main creates the application as a TSondravaApplication.
        auto* application = qobject_cast<TSondravaApplication*>(qApp);
        QSignalSpy shown(application, &TSondravaApplication::failureShown);
        // Close the message box from inside its own loop, once it is up.
        connect(application, &TSondravaApplication::failureShown, this, [] {
            // The zero-length timer fires inside the message box's own modal loop, once the signal
            // handler has returned and the box is running.
            QTimer::singleShot(0, [] {
                QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
                QApplication::activeModalWidget()->close();
            });
        });
        // A handler that fails, the way an unguarded command's failure reaches the loop.
        QTimer::singleShot(0, FForm.get(), [] { throw TException(QStringLiteral("スクリプトエラー")); });
        // The exception travels from the timer's handler to the application, which emits
        // failureShown with the message.
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first().toString(), QStringLiteral("スクリプトエラー"));
        // With no modal widget left, the box was closed and its loop has ended.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // The loop still runs events after the failure.
        bool later = false;
        // A new zero-length timer firing proves that the event loop survived the failure.
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later);
    }

private:
    // Created in init and destroyed in cleanup; creationTakesTheCurrentDirectory replaces it with
    // one of its own.
    std::unique_ptr<TGoogleMapsForm> FForm;
};

int main(int argc, char** argv)
{
    // Runs before the application object is constructed, in the same order the other window tests'
    // mains use.
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Window.moc"
