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
#include <QDesktopServices>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <memory>

namespace {

// A request to this host would be a place-name search; tests that enter coordinates expect none at
// all.
const QString SearchHost = QStringLiteral("msearch.gsi.go.jp");
// FGsi's recorded requests are filtered on this host to see which tile layer the page fetches.
const QString TileHost = QStringLiteral("cyberjapandata.gsi.go.jp");

} // namespace

// Takes the addresses the window hands the system's browser.
class TOpenedUrls : public QObject {
    Q_OBJECT
public:
    // Every URL handed over, in order of arrival; linksOpenOutside expects exactly one.
    QList<QUrl> Urls;
public Q_SLOTS:
    // setUrlHandler names this slot by the string "Open", so renaming it or making it a plain
    // method breaks the handler silently.
    void Open(const QUrl& url) { Urls << url; }
};

// Picking the exact point in the real window with the real map page, the GSI services and
// J-SHIS played by local stand-ins: coordinates pasted or typed into the address box, the
// list of an ambiguous search worked by keyboard, and the map layer kept for the next start.
class TestWindowPicking : public QObject {
    Q_OBJECT
private:
    // Looked up by object name on each call, so it always refers to the current form after a
    // restart.
    QLineEdit* Edit() const { return FForm->findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    // The script's value comes back as a QVariant; callers convert it with toList, toString or
    // toStringList.
    QVariant Run(const QString& script) { return RunInPage(FBrowser->page(), script); }
    QString Log() const { return ReadErrorLog(FWork.path()); }
    static QString SettingsFile()
    {
        // The same path is removed in init, written by restart tests and read by Settings, so all
        // of them agree on one file.
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.ini");
    }
    static QByteArray Settings()
    {
        QFile file(SettingsFile());
        // Empty when the file is missing or cannot be opened, so a comparison with expected
        // content fails instead of aborting.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The default is the latitude the grid shows for the start point; pointSurvivesARestart passes
    // the stored point's latitude instead.
    void OpenWindow(const QString& startLatitude = QStringLiteral("35.681236"))
    {
        FForm = std::make_unique<TGoogleMapsForm>();
        FBrowser = FForm->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
        // Shared with the connection, which outlives this function with the window.
        auto loaded = std::make_shared<bool>(false);
        // The flag only becomes true after a successful load whose path ends in /GoogleMaps.html,
        // and the OR keeps it true afterwards, so a later failed or different load cannot reset
        // it.
        connect(FBrowser, &QWebEngineView::loadFinished, FForm.get(), [loaded, browser = FBrowser](bool ok) {
            *loaded = *loaded || (ok && browser->url().path().endsWith(QLatin1String("/GoogleMaps.html")));
        });
        FForm->show();
        // Keys reach the window only while it is active.
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        // Up to 20 s for the page itself, then up to 10 s more for the polling to fill the grid.
        QTRY_VERIFY_WITH_TIMEOUT(*loaded, 20000);
        // The polling has written the marker's start.
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), startLatitude, 10000);
    }

    // The config directory is created first. The QFile closes when it leaves scope, so the content
    // is on disk before the caller opens the window.
    void WriteSettings(const QByteArray& content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
        QFile settings(SettingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(content);
    }

    // The centre of the page's element that the selector finds, in the browser's pixels.
    QPoint CentreOf(const QString& selector)
    {
        // The selector goes in as a JavaScript literal, so quotes in selectors such as
        // a[href*='gsi'] cannot end the string. The rectangle is in viewport pixels, which the
        // tests use directly as click points on the focus proxy.
        const QVariantList box = Run(QStringLiteral("(function () { var r = document.querySelector(%1)"
                                                    ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                                    " r.top + r.height / 2]; })()")
                                         .arg(JavaScriptStringLiteral(selector)))
                                     .toList();
        // A null QPoint when the script gave no two-number list, for example when nothing matched;
        // linksOpenOutside checks isNull before clicking.
        return box.size() == 2 ? QPoint(qRound(box[0].toDouble()), qRound(box[1].toDouble())) : QPoint();
    }

    // Types into the address box, as a Japanese input method hands over what was typed, and
    // presses Enter there.
    void Enter(const QString& text)
    {
        Edit()->setFocus();
        Edit()->clear();
        // The whole text arrives as one committed composition rather than as single key presses,
        // so full-width characters and symbols such as ° reach the box intact.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(Edit(), &typed);
        // Confirms the box holds the text before Enter, so an input problem fails here and not
        // later at the grid.
        QCOMPARE(Edit()->text(), text);
        QTest::keyClick(Edit(), Qt::Key_Return);
    }

    void Press(Qt::Key key)
    {
        // Keys go to whatever widget holds focus. Once the page takes focus, for example for the
        // candidate list, that is the web view's focus proxy and not the address box.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, key);
        // Gives the page 20 ms to handle each key before the next one arrives.
        QTest::qWait(20);
    }

    QStringList Texts(const QString& selector)
    {
        // textContent of every match in document order; an empty list when nothing matches, which
        // tests use to check that an element has gone.
        return Run(QStringLiteral("Array.from(document.querySelectorAll(%1), function (n) { return n.textContent; })")
                       .arg(JavaScriptStringLiteral(selector)))
            .toStringList();
    }

    // from is an earlier count of tile requests, so mid(from) keeps only newer ones: with 40
    // recorded before, it returns the 41st onward.
    QStringList TilePaths(qsizetype from)
    {
        QStringList paths;
        for (const TGsiEvent& request : FGsi.Events(QStringLiteral("request"), TileHost).mid(from))
            paths.append(request.Path);
        return paths;
    }

    void SaveScreenshot(const QString& name)
    {
        QTest::qWait(600); // tiles from the stand-in arrive after a short delay, then fade in
        // Saved beside the test executable and logged, so the images can be found after the run.
        const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
        QVERIFY(FForm->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

    TFakeGsi FGsi;
    TFakeJshis FJshis;
    QTemporaryDir FWork;
    std::unique_ptr<TGoogleMapsForm> FForm;
    // Points into FForm and is reset to the new view by OpenWindow; after FForm.reset() it must
    // not be used until OpenWindow runs again.
    QWebEngineView* FBrowser = nullptr;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(StartWindowStandIns(FGsi, FJshis, FWork.path()), qPrintable(FJshis.Error())); }

    void init()
    {
        // pointSurvivesARestart also clears this flag after closing a window before opening
        // another one.
        AppClosing = false;
        // Each test starts without stored settings, so the window opens with the default layer and
        // point.
        QFile::remove(SettingsFile());
        QVERIFY(FJshis.SetScenario(QStringLiteral("arv")));
        // Every test starts with a window already open; restart tests reset it first.
        OpenWindow();
    }
    // reset on an already empty pointer does nothing, so tests that destroyed the form themselves
    // are covered too.
    void cleanup() { FForm.reset(); }

    void typedPointFillsTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("areaCode");
        QTest::newRow("decimal, pasted") << "35.689634, 139.692101" << true << "35.689634"
                                         << "139.692101"
                                         << "東京都新宿区西新宿二丁目"
                                         << "350";
        // 35°48'34.0416" is 35 + 48/60 + 34.0416/3600 = 35 + 0.8 + 0.009456 = 35.809456;
        // 139°5'48.4512" is 139 + 0.083333 + 0.013459 = 139.096792.
        QTest::newRow("degrees, minutes, seconds, typed") << "35°48'34.0416\"N 139°5'48.4512\"E" << false << "35.809456"
                                                          << "139.096792"
                                                          << "東京都西多摩郡奥多摩町氷川"
                                                          << "352";
        // Full-width digits, points and spacing with 北緯/東経 prefixes, reduced to 33.26212 and
        // 129.12431.
        QTest::newRow("full-width 北緯 東経, pasted")
            << "北緯３３．２６２１２　東経１２９．１２４３１" << true << "33.26212"
            << "129.12431"
            << "長崎県佐世保市宇久町平"
            << "737";
    }
    // The point goes into the grid, its address into the box, and 情報取得 resolves its area.
    void typedPointFillsTheWindow()
    {
        QFETCH(QString, text);
        QFETCH(bool, pasted);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, address);
        QFETCH(QString, areaCode);
        if (pasted) {
            // The pasted rows go through the clipboard and Ctrl+V, not through an input method.
            QGuiApplication::clipboard()->setText(text);
            Edit()->setFocus();
            Edit()->clear();
            QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(Edit()->text(), text);
            QTest::keyClick(Edit(), Qt::Key_Return);
        } else {
            Enter(text);
        }
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), latitude, 5000);
        // The longitude cell holds a leading space, so the expected text gets one too.
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 1), u' ' + longitude, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(Edit()->text(), address, 5000);
        // No search request was made, so the coordinates were read directly and not looked up as a
        // place name.
        QVERIFY(FGsi.Events(QStringLiteral("request"), SearchHost).isEmpty());

        // The area code differs by row, while the factor in Cell(1, 6) is 1.29 for every row under
        // the scenario set in init.
        QVERIFY(ClickButton(FForm.get(), "SpeedButton2"));
        QCOMPARE(FForm->Cell(1, 3), areaCode);
        QCOMPARE(FForm->Cell(1, 6), QStringLiteral("1.29"));
        QCOMPARE(Log(), QString());
        // Only the typed row saves, so one image file is not overwritten by the other rows.
        if (!pasted)
            SaveScreenshot(QStringLiteral("window-typed-point.png"));
    }

    void pointOutsideTheRangeMovesNothing()
    {
        // A point outside 20–46 latitude and 122–154 longitude.
        Enter(QStringLiteral("51.5074, -0.1278"));
        QTRY_COMPARE(Texts(QStringLiteral("#notices .notice")),
                     QStringList{QStringLiteral("日本の範囲外です（緯度20～46、経度122～154）")});
        // Long enough for a polling tick, which would move the grid if the marker had moved.
        QTest::qWait(1500); // a polling tick or more
        QCOMPARE(FForm->Cell(1, 0), QStringLiteral("35.681236"));
        QCOMPARE(FForm->Cell(1, 1), QStringLiteral(" 139.767125"));
        // The box keeps the rejected text, and no search is made for it.
        QCOMPARE(Edit()->text(), QStringLiteral("51.5074, -0.1278"));
        QVERIFY(FGsi.Events(QStringLiteral("request"), SearchHost).isEmpty());
        SaveScreenshot(QStringLiteral("window-outside-range.png"));
    }

    void ambiguousSearchIsChosenByKeyboard_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys"); // once the list is there
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("box"); // a chosen place by its whole name; else what was typed
        // Down moves from the first candidate to the second, and Enter picks it.
        QTest::newRow("Down, Enter: the second") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Return} << "34.568333"
                                                 << " 133.236667"
                                                 << "広島県府中市";
        // Down moves within the list, but Escape closes it without picking, so the grid stays at
        // the start and the box keeps the typed name.
        QTest::newRow("Escape: nothing moves") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Escape} << "35.681236"
                                               << " 139.767125"
                                               << "府中市";
    }
    // Enter in the address box; the list takes the keyboard from the box, so arrows, Enter
    // and Esc work at once.
    void ambiguousSearchIsChosenByKeyboard()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, box);
        Enter(QStringLiteral("府中市"));
        QTRY_COMPARE_WITH_TIMEOUT(Texts(QStringLiteral(".candidates .pick-option")),
                                  (QStringList{QStringLiteral("東京都府中市"), QStringLiteral("広島県府中市")}), 5000);
        // The page has taken focus, so Press sends its keys to the list and not to the address
        // box.
        QTRY_COMPARE(QApplication::focusWidget(), FBrowser->focusProxy());
        // While the list is open, a polling tick must leave the start latitude in the grid.
        QTest::qWait(1200); // a polling tick: the grid stays where the marker is
        QCOMPARE(FForm->Cell(1, 0), QStringLiteral("35.681236"));
        // Only one row saves the list's image.
        if (QTest::currentDataTag() == QLatin1String("Down, Enter: the second"))
            SaveScreenshot(QStringLiteral("window-candidates.png"));
        for (const Qt::Key key : keys)
            Press(key);
        // After either key, no element of class candidates remains.
        QTRY_COMPARE(Texts(QStringLiteral(".candidates")), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), latitude, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 1), longitude, 5000);
        QTRY_COMPARE(Edit()->text(), box);
        QCOMPARE(Log(), QString());
    }

    // Chosen with the mouse and the keyboard, the layer shows at once and opens the map at
    // the next start; another start of the window is what the next start of the program does.
    void layerChoiceSurvivesARestart()
    {
        // The same centre calculation as CentreOf, for the layer button.
        const QVariantList button = Run(QStringLiteral("(function () { var r = document.querySelector("
                                                       "'.layer-button').getBoundingClientRect();"
                                                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
                                        .toList();
        QCOMPARE(button.size(), 2);
        QTest::mouseClick(FBrowser->focusProxy(), Qt::LeftButton, {},
                          QPoint(qRound(button[0].toDouble()), qRound(button[1].toDouble())));
        QTRY_COMPARE(Texts(QStringLiteral(".layer-control .pick-option")),
                     (QStringList{QStringLiteral("標準地図"), QStringLiteral("淡色地図"), QStringLiteral("写真")}));
        SaveScreenshot(QStringLiteral("window-layer-menu.png"));
        // Tile requests up to here belong to the old layer; only the ones after this count are
        // checked.
        const qsizetype before = FGsi.Events(QStringLiteral("request"), TileHost).size();
        // End moves to the last option, 写真, and Return chooses it.
        Press(Qt::Key_End);
        Press(Qt::Key_Return);
        QTRY_COMPARE(Texts(QStringLiteral(".layer-button")), QStringList{QStringLiteral("写真")});
        QTRY_VERIFY_WITH_TIMEOUT(!TilePaths(before).isEmpty(), 5000);
        // Waits half a second more, so requests still arriving are included in the check below.
        QTest::qWait(500);
        for (const QString& path : TilePaths(before))
            QVERIFY2(path.startsWith(QLatin1String("/xyz/seamlessphoto/16/")) && path.endsWith(QLatin1String(".jpg")),
                     qPrintable(path));
        // The choice is stored as soon as it is made, before any close.
        QTRY_COMPARE(Settings(), QByteArray("[map]\nlayer=seamlessphoto\n"));
        SaveScreenshot(QStringLiteral("window-layer-seamlessphoto.png"));

        // Destroying the form and opening a new one plays the part of the next program start.
        FForm.reset();
        const qsizetype beforeRestart = FGsi.Events(QStringLiteral("request"), TileHost).size();
        OpenWindow();
        QCOMPARE(FBrowser->url(), MapPageUrl(QStringLiteral("seamlessphoto")));
        QCOMPARE(Texts(QStringLiteral(".layer-button")), QStringList{QStringLiteral("写真")});
        // Needs at least four new tiles, and every one of them must come from the stored layer.
        QTRY_VERIFY_WITH_TIMEOUT(TilePaths(beforeRestart).size() >= 4, 5000);
        for (const QString& path : TilePaths(beforeRestart))
            QVERIFY2(path.startsWith(QLatin1String("/xyz/seamlessphoto/")), qPrintable(path));

        // Back to the standard map by keyboard alone: Tab from the map reaches the control.
        QTest::mouseClick(FBrowser->focusProxy(), Qt::LeftButton, {}, QPoint(200, 240));
        // Checks before each press, so Tab stops as soon as the layer button has focus; at most 8
        // presses.
        for (int tab = 0; tab < 8; ++tab) {
            if (Run(QStringLiteral("document.activeElement.className")).toString() == QLatin1String("layer-button"))
                break;
            Press(Qt::Key_Tab);
        }
        QCOMPARE(Run(QStringLiteral("document.activeElement.className")).toString(), QStringLiteral("layer-button"));
        // Down opens the menu, Home moves to the first option, 標準地図, and Return picks it.
        Press(Qt::Key_Down);
        Press(Qt::Key_Home);
        Press(Qt::Key_Return);
        QTRY_COMPARE(Texts(QStringLiteral(".layer-button")), QStringList{QStringLiteral("標準地図")});
        QTRY_COMPARE(Settings(), QByteArray("[map]\nlayer=std\n"));
        SaveScreenshot(QStringLiteral("window-layer-std.png"));
        QCOMPARE(Log(), QString());
    }

    void pageOpensWithThePaleLayerStored()
    {
        // The window from init is destroyed before the file is written, so the new window reads it
        // at start.
        FForm.reset();
        QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
        QFile settings(SettingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[map]\nlayer=pale\n");
        // Closed before OpenWindow, so the content is on disk when the window reads it.
        settings.close();
        OpenWindow();
        QCOMPARE(FBrowser->url(), MapPageUrl(QStringLiteral("pale")));
        QCOMPARE(Texts(QStringLiteral(".layer-button")), QStringList{QStringLiteral("淡色地図")});
        SaveScreenshot(QStringLiteral("window-layer-pale.png"));
    }

    // Closed, the window keeps the marker's point; the next start opens there.
    void pointSurvivesARestart()
    {
        Enter(QStringLiteral("35.689634, 139.692101"));
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("35.689634"), 5000);
        // close returns true once the window has closed, and the point is stored at that moment.
        QVERIFY(FForm->close());
        QCOMPARE(Settings(), QByteArray("[map]\npoint=\"35.689634,139.692101\"\n"));
        FForm.reset();
        // Cleared again after close, before the second window opens.
        AppClosing = false;
        OpenWindow(QStringLiteral("35.689634"));
        // No stored layer, so the layer argument is empty and only the point goes into the URL.
        QCOMPARE(FBrowser->url(), MapPageUrl(QString(), QStringLiteral("35.689634,139.692101")));
        QCOMPARE(FForm->Cell(1, 1), QStringLiteral(" 139.692101"));
        QCOMPARE(Log(), QString());
    }

    // A stored point that is none, or lies outside the map's window on Japan, is not used.
    void unusableStoredPointOpensAtTheStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("beyond Japan") << QByteArray("[map]\npoint=\"51.5074,-0.1278\"\n");
        QTest::newRow("words") << QByteArray("[map]\npoint=\"north,east\"\n");
        QTest::newRow("one number") << QByteArray("[map]\npoint=35.5\n");
        // The value carries a quote and a script; like the other rows, it must leave the default
        // URL.
        QTest::newRow("a script") << QByteArray("[map]\npoint=\"35.5,139.5');alert(1);//\"\n");
    }
    void unusableStoredPointOpensAtTheStart()
    {
        QFETCH(QByteArray, content);
        FForm.reset();
        WriteSettings(content);
        OpenWindow();
        // The default MapPageUrl, with neither layer nor point.
        QCOMPARE(FBrowser->url(), MapPageUrl());
    }

    // The attribution's links open in the system's browser; the map stays.
    void linksOpenOutside_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("url");
        // Each selector finds its link by a part of its href.
        QTest::newRow("地理院タイル") << ".leaflet-control-attribution a[href*='gsi']"
                                      << "https://maps.gsi.go.jp/development/ichiran.html";
        QTest::newRow("Leaflet") << ".leaflet-control-attribution a[href*='leaflet']"
                                 << "https://leafletjs.com/";
    }
    void linksOpenOutside()
    {
        QFETCH(QString, selector);
        QFETCH(QString, url);
        TOpenedUrls opened;
        // The handler takes https links until it is removed below, so the system's browser is
        // never opened.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "Open");
        const QPoint link = CentreOf(selector);
        QVERIFY(!link.isNull());
        QTest::mouseClick(FBrowser->focusProxy(), Qt::LeftButton, {}, link);
        QTRY_COMPARE(opened.Urls, QList<QUrl>{QUrl(url)});
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // The page has not navigated away from the map.
        QCOMPARE(FBrowser->url(), MapPageUrl());
        QCOMPARE(Log(), QString());
    }

    // J-SHIS's credit stands in the attribution while the grid shows its factor.
    void creditShowsWithTheFactor()
    {
        const QString credit = QStringLiteral("出典：防災科研 J-SHIS");
        const QString attribution = QStringLiteral(
            "document.querySelector('.leaflet-control-attribution').textContent");
        // The credit must be absent before the factor is fetched, so the check below shows it was
        // added.
        QVERIFY(!Run(attribution).toString().contains(credit));
        QVERIFY(ClickButton(FForm.get(), "SpeedButton2"));
        QCOMPARE(FForm->Cell(1, 6), QStringLiteral("1.29"));
        QTRY_VERIFY2(Run(attribution).toString().contains(credit), qPrintable(Run(attribution).toString()));
        SaveScreenshot(QStringLiteral("window-jshis-credit.png"));
        // A click on the map moves the point, which must clear the factor and remove the credit.
        QTest::mouseClick(FBrowser->focusProxy(), Qt::LeftButton, {}, QPoint(60, 200)); // the point moves
        QTRY_COMPARE(FForm->Cell(1, 6), QString());
        QTRY_VERIFY(!Run(attribution).toString().contains(credit));
    }

    void unusableSettingsOpenTheStandardMap_data()
    {
        QTest::addColumn<QByteArray>("content"); // of the settings file; a directory there: ""
        QTest::newRow("not a layer name") << QByteArray("[map]\nlayer=../../x\n");
        // The explicit length keeps the embedded NUL byte, which a plain C string would end at.
        QTest::newRow("not a settings file") << QByteArray("\x00\xff\xfe garbage", 11);
        QTest::newRow("a directory in its place") << QByteArray();
    }
    void unusableSettingsOpenTheStandardMap()
    {
        QFETCH(QByteArray, content);
        FForm.reset();
        if (content.isEmpty()) {
            // mkpath on the file's own path makes a directory with its name, so the window cannot
            // open it as a file.
            QVERIFY(QDir().mkpath(SettingsFile()));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
            QFile settings(SettingsFile());
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write(content);
        }
        OpenWindow();
        QCOMPARE(FBrowser->url(), MapPageUrl());
        QCOMPARE(Texts(QStringLiteral(".layer-button")), QStringList{QStringLiteral("標準地図")});
        if (content.isEmpty()) {
            // A choice cannot be kept there: the window says so in its log and goes on.
            RunInPage(FBrowser->page(), QStringLiteral("callHost('SetMapLayer', ['pale'])"));
            QTRY_VERIFY(Log().contains(QLatin1String("TGoogleMapsForm.SetMapLayer:")));
            QVERIFY(QFileInfo(SettingsFile()).isDir());
            // The directory goes, so later tests' init can remove or write the file again.
            QVERIFY(QDir().rmdir(SettingsFile()));
            // Deletes the log file in the work directory, so the entry written here does not reach
            // later tests' Log checks.
            QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        }
    }
};

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindowPicking test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowPicking.moc"
