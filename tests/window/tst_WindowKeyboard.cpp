#include "PageScript.h"
#include "WindowTesting.h"
#include "app/GoogleMapsUnit.h"
#include "app/MapPageScheme.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"
#include "core/point/PointGrid.h"
#include "core/system/AppState.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <cmath>
#include <memory>

// The window as a keyboard user and a screen reader meet it: the focus chain, the shortcuts,
// the accessible names, and Qt's and Leaflet's texts in the window's language.
class TestWindowKeyboard : public QObject {
    Q_OBJECT
private:
    template <typename Control>
    Control* Find(const char* name) const
    {
        return FForm->findChild<Control*>(QLatin1String(name));
    }

    QWebEngineView* Map() const { return Find<QWebEngineView>("WebBrowser1"); }

    // The control that has the focus, by object name; inside the map, the page's element
    // that has it ("map:" and its label, title, link or id).
    QString Focused() const
    {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("<none>");
        if (focus != Map() && !Map()->isAncestorOf(focus))
            return focus->objectName();
        return QStringLiteral("map:")
            + RunInPage(Map()->page(), QStringLiteral(R"((function () {
                     const e = document.activeElement;
                     if (!e || e === document.body) return "";
                     return e.getAttribute("aria-label") || e.title || e.alt || e.getAttribute("href") || e.id;
                 })())"))
                  .toString();
    }

    // Presses Tab until the focus is back in the address box, and gives every place it
    // stopped at, the box first and last; a stop the focus does not leave ends the walk.
    QStringList WalkFocus(Qt::KeyboardModifiers modifiers) const
    {
        QStringList chain{Focused()};
        for (int step = 0; step < 40 && (chain.size() == 1 || chain.last() != u"Edit1"); ++step) {
            const QString before = chain.last();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            // The page moves its focus in its own process: wait until it has. Between its last
            // element and the next control the page's body holds the focus for a moment.
            QString now = Focused();
            for (QDeadlineTimer deadline(5000); (now == before || now == u"map:") && !deadline.hasExpired();
                 now = Focused())
                QTest::qWait(20);
            if (now == before)
                break;
            chain << now;
        }
        return chain;
    }

    // The chain with the map's stops taken together into one "WebBrowser1".
    static QStringList Controls(const QStringList& chain)
    {
        QStringList controls;
        for (const QString& stop : chain) {
            const QString control = stop.startsWith(u"map:") ? QStringLiteral("WebBrowser1") : stop;
            if (controls.isEmpty() || controls.last() != control)
                controls << control;
        }
        return controls;
    }

    QString PageText(const QString& script) const { return RunInPage(Map()->page(), script).toString(); }

    std::unique_ptr<TGoogleMapsForm> FForm;

private Q_SLOTS:
    void init()
    {
        AppClosing = false;
        FForm = std::make_unique<TGoogleMapsForm>();
        TPageLoadWatch loaded(Map(), MapPageUrl());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QVERIFY(loaded.Wait());
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        Find<QLineEdit>("Edit1")->setFocus();
        QTRY_COMPARE(Focused(), QStringLiteral("Edit1"));
    }
    void cleanup() { FForm.reset(); }

    // Forward and backward the focus reaches every control once, the map and its own
    // controls included, and comes back to the box: nothing keeps it.
    void tabWalksTheWholeWindow_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("controls");
        const QStringList forward = {"Edit1",       "SpeedButton1", "SpeedButton4", "SpeedButton3", "SpeedButton2",
                                     "WebBrowser1", "StringGrid1",  "SpeedButton5", "Edit1"};
        QStringList backward = forward;
        std::reverse(backward.begin(), backward.end());
        QTest::newRow("Tab") << int(Qt::NoModifier) << forward;
        QTest::newRow("Shift+Tab") << int(Qt::ShiftModifier) << backward;
    }
    void tabWalksTheWholeWindow()
    {
        QFETCH(int, modifiers);
        QFETCH(QStringList, controls);
        const QStringList chain = WalkFocus(Qt::KeyboardModifiers(modifiers));
        QVERIFY2(Controls(chain) == controls, qPrintable(chain.join(u" → ")));
        // Inside the map the keyboard reaches the map itself, the marker and the zoom buttons.
        for (const char* stop : {"map:地図", "map:マーカ", "map:拡大", "map:縮小"})
            QVERIFY2(chain.contains(QString::fromUtf8(stop)), qPrintable(chain.join(u" → ")));
    }

    // The grid's arrows still move between its cells while Tab leaves it.
    void arrowsMoveInsideTheGrid()
    {
        auto* grid = Find<QTableWidget>("StringGrid1");
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentRow(), 1);
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(Focused(), QStringLiteral("SpeedButton5"));
    }

    // Ctrl+C copies the whole line wherever no text is selected for it; in the address box it
    // copies the box's selection, as everywhere else on the desktop.
    void ctrlCCopiesTheLine_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("selected"); // three characters of the box's text
        QTest::addColumn<bool>("line");     // the copy line, else the box's selected text
        QTest::newRow("grid") << "StringGrid1" << true << true;
        QTest::newRow("copy button") << "SpeedButton5" << true << true;
        QTest::newRow("toolbar button") << "SpeedButton2" << true << true;
        QTest::newRow("address box with a selection") << "Edit1" << true << false;
        // The focus stays in the box after 住所取得 or 情報取得 clicked with the mouse: nothing
        // would be copied, and an older line pasted.
        QTest::newRow("address box without a selection") << "Edit1" << false << true;
    }
    void ctrlCCopiesTheLine()
    {
        QFETCH(QString, control);
        QFETCH(bool, selected);
        QFETCH(bool, line);
        // The line is incomplete: コピー asks, and is told to copy.
        const TQuestionAnswerer answerer(QStringLiteral("CopyAnyway"));
        FForm->SetCell(1, PointRow::Latitude, QStringLiteral("35.5"));
        FForm->SetCell(1, PointRow::AreaName, QStringLiteral("東京都２３区"));
        auto* box = Find<QLineEdit>("Edit1");
        box->setText(QStringLiteral("東京都新宿区"));
        if (selected)
            box->setSelection(3, 3);
        else
            box->setCursorPosition(2);
        QGuiApplication::clipboard()->clear();
        auto* widget = Find<QWidget>(qPrintable(control));
        widget->setFocus();
        QTRY_COMPARE(Focused(), control);
        auto* grid = Find<QTableWidget>("StringGrid1");
        grid->setCurrentCell(PointRow::AreaName, 1);

        QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);

        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            line ? QStringLiteral("緯度=35.5,経度=,エリア名=東京都２３区,エリアコード=,都道府県=,市区町村=,地盤増幅率=")
                 : QStringLiteral("新宿区"));
    }

    void ctrlWAndCtrlQClose_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+W in the box") << "Edit1" << int(Qt::Key_W);
        QTest::newRow("Ctrl+Q in the box") << "Edit1" << int(Qt::Key_Q);
        QTest::newRow("Ctrl+W in the grid") << "StringGrid1" << int(Qt::Key_W);
        QTest::newRow("Ctrl+Q on a button") << "SpeedButton1" << int(Qt::Key_Q);
    }
    void ctrlWAndCtrlQClose()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QSignalSpy closed(FForm.get(), &TGoogleMapsForm::Closed);
        auto* widget = Find<QWidget>(qPrintable(control));
        widget->setFocus();
        QTRY_COMPARE(Focused(), control);
        QTest::keyClick(widget, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!FForm->isVisible());
        QVERIFY(AppClosing);
    }

    // What a screen reader reads through Qt's accessibility interface.
    void controlsHaveAccessibleNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("search button") << "SearchEditButton1"
                                       << "住所を検索";
        QTest::newRow("address box") << "Edit1"
                                     << "住所";
        QTest::newRow("grid") << "StringGrid1"
                              << "地点の情報";
        QTest::newRow("map") << "WebBrowser1"
                             << "地図";
        QTest::newRow("get address") << "SpeedButton1"
                                     << "住所取得";
        QTest::newRow("copy") << "SpeedButton5"
                              << "コピー";
    }
    void controlsHaveAccessibleNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Find<QWidget>(qPrintable(control)));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
    }

    void searchButtonHasATooltip() { QVERIFY(!Find<QToolButton>("SearchEditButton1")->toolTip().isEmpty()); }

    // Qt's own texts and Leaflet's follow the window into Japanese (the test runs in the C
    // locale, for which Qt has no catalogue of its own).
    void ownTextsOfQtAndLeafletAreJapanese()
    {
        std::unique_ptr<QMenu> menu(Find<QLineEdit>("Edit1")->createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text().section(u'\t', 0, 0);
        QCOMPARE(texts.size(), 7);
        for (const char* english : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"})
            QVERIFY2(!texts.contains(QLatin1String(english)), qPrintable(texts.join(u", ")));
        QVERIFY2(texts.join(QString()).contains(QStringLiteral("元に戻す")), qPrintable(texts.join(u", ")));
        QCOMPARE(PageText(QStringLiteral("document.querySelector('.leaflet-control-zoom-in').title")),
                 QStringLiteral("拡大"));
        QCOMPARE(PageText(QStringLiteral("document.querySelector('.leaflet-control-zoom-out').title")),
                 QStringLiteral("縮小"));
    }

    // Enter presses the button that has the focus, as Space does.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const TQuestionAnswerer answerer(QStringLiteral("CopyAnyway"));
        FForm->SetCell(1, PointRow::Latitude, QStringLiteral("35.5"));
        QGuiApplication::clipboard()->clear();
        auto* copy = Find<QToolButton>("SpeedButton5");
        copy->setFocus();
        QTRY_COMPARE(Focused(), QStringLiteral("SpeedButton5"));

        QTest::keyClick(copy, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                     QStringLiteral("緯度=35.5,経度=,エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率="));
        QCOMPARE(answerer.Questions().size(), 1);
    }

    // With the marker focused, the arrows move the marker (Shift: farther) instead of the
    // map, and the grid follows: in screen pixels at the map's zoom 16, as the page shows it.
    void arrowsMoveTheFocusedMarker_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("pixels"); // the marker's move on the screen
        QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << QPoint(10, 0);
        QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << QPoint(0, -10);
        QTest::newRow("Shift+left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QPoint(-50, 0);
        QTest::newRow("Shift+down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << QPoint(0, 50);
    }
    void arrowsMoveTheFocusedMarker()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPoint, pixels);
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, PointRow::Latitude), QStringLiteral("35.681236"), 10000);
        const QString markerAt = QStringLiteral(
            "(function () { var r = document.querySelector("
            "'.leaflet-marker-icon').getBoundingClientRect(); return r.left + ',' + r.top; })()");
        const QStringList before = PageText(markerAt).split(u',');
        Map()->focusProxy()->setFocus();
        RunInPage(Map()->page(), QStringLiteral("document.querySelector('.leaflet-marker-icon').focus()"));
        QTRY_COMPARE(Focused(), QStringLiteral("map:マーカ"));

        QTest::keyClick(Map()->focusProxy(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QTRY_VERIFY(FForm->Cell(1, PointRow::Latitude) != QStringLiteral("35.681236")
                    || FForm->Cell(1, PointRow::Longitude) != QStringLiteral(" 139.767125"));
        // Degrees per screen pixel at zoom 16: 360 / 2^24 across; down the map, scaled by the
        // cosine of the latitude.
        const double perPixel = 360.0 / (256.0 * 65536.0);
        const double latitude = FForm->Cell(1, PointRow::Latitude).toDouble();
        const double longitude = FForm->Cell(1, PointRow::Longitude).trimmed().toDouble();
        const double moveX = (longitude - 139.767125) / perPixel;
        const double moveY = -(latitude - 35.681236) / (perPixel * std::cos(35.681236 * M_PI / 180));
        QVERIFY2(std::abs(moveX - pixels.x()) < 1 && std::abs(moveY - pixels.y()) < 1,
                 qPrintable(QStringLiteral("%1, %2").arg(moveX).arg(moveY)));
        // The map stays where it was: the marker moved on the screen by just as much.
        const QStringList after = PageText(markerAt).split(u',');
        QCOMPARE(after.size(), 2);
        QVERIFY2(std::abs(after[0].toDouble() - before[0].toDouble() - pixels.x()) < 1
                     && std::abs(after[1].toDouble() - before[1].toDouble() - pixels.y()) < 1,
                 qPrintable(after.join(u',') + QStringLiteral(" from ") + before.join(u',')));
    }

    // A right click on the map opens no browser menu (back, reload, page source…).
    void mapOpensNoBrowserMenu()
    {
        QWidget* surface = Map()->focusProxy() ? Map()->focusProxy() : Map();
        QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, QPoint(200, 150));
        QTest::qWait(1000);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(FForm->findChildren<QMenu*>().size(), 0);
    }
};

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindowKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowKeyboard.moc"
