/*
 * Drives the map page in a web engine view against a local server, and checks what the page shows,
 * what it asks the service and which calls it sends to the host. initTestCase builds one profile
 * for every test, with a request interceptor and two URL schemes. init starts a new server, gives
 * the interceptor its port and loads the page into a new view sized to BrowserArea. cleanup fails
 * a test whose page let a script error escape. Tests act through the page's global functions and
 * through mouse events, then read back HostCalls, the server's recorded events and the page's
 * elements, while Web Mercator helpers predict which point lies under a pixel.
 */
#include "FakeGsi.h"
#include "GsiRedirect.h"
#include "RecordingPage.h"
#include "app/MapPageScheme.h"
#include "app/WebEngineEnvironment.h"
#include "bridge/webengine/ScriptGateScheme.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Hosts by which the server's recorded events are filtered, one for each service the page uses.
const QString SearchHost = QStringLiteral("msearch.gsi.go.jp");
const QString ReverseHost = QStringLiteral("mreversegeocoder.gsi.go.jp");
const QString TileHost = QStringLiteral("cyberjapandata.gsi.go.jp");
const QSize BrowserArea(400, 268);
// Middle of BrowserArea: 400 / 2 = 200 and 268 / 2 = 134.
const QPoint MapCentre(200, 134);
// Point the page opens on; printed with six decimals, it is the expected start Position.
const double TokyoLat = 35.681236;
const double TokyoLon = 139.767125;
// Zoom the projections assume for the first view.
const int StartZoom = 16;
// Notice texts that tests compare with Notices().
const QString NotFound = QStringLiteral("見つかりません");
const QString SearchFailed = QStringLiteral("国土地理院の住所検索と通信できません");
const QString AddressFailed = QStringLiteral("国土地理院の住所取得と通信できません");
const QString NoTiles = QStringLiteral("地図画像を読み込めません");

struct TLatLon {
    double Lat = 0;
    double Lon = 0;
};

// Web Mercator world pixels at a zoom, as the map places its tiles.
QPointF Project(TLatLon point, int zoom)
{
    // The world is 256 · 2^zoom pixels wide and high; at zoom 16 that is 16777216.
    const double size = 256.0 * std::pow(2.0, zoom);
    const double lat = point.Lat * std::numbers::pi / 180;
    // Longitude maps linearly, so 0° gives size / 2. Latitude uses ln(tan φ + sec φ), so the
    // equator also gives size / 2.
    return {(point.Lon + 180) / 360 * size,
            (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / std::numbers::pi) / 2 * size};
}

TLatLon Unproject(QPointF pixel, int zoom)
{
    const double size = 256.0 * std::pow(2.0, zoom);
    // Inverse of Project: y = size / 2 gives atan(sinh 0) = 0°, and x = 0 gives −180°.
    return {std::atan(std::sinh(std::numbers::pi * (1 - 2 * pixel.y() / size))) * 180 / std::numbers::pi,
            pixel.x() / size * 360 - 180};
}

// The point under a pixel of the browser area while the map still shows its first view:
// the map rounds its pixel origin to whole pixels.
TLatLon PointAtStartView(QPoint pixel)
{
    const QPointF centre = Project({TokyoLat, TokyoLon}, StartZoom);
    // The top-left world pixel of the view is the centre minus half of the area (200, 134),
    // rounded. Pixel (200, 134) therefore maps back to within half a pixel of Tokyo Station.
    const QPointF origin(std::round(centre.x() - BrowserArea.width() / 2.0),
                         std::round(centre.y() - BrowserArea.height() / 2.0));
    return Unproject(origin + QPointF(pixel), StartZoom);
}

// "(lat, lon)" as getPosAfter gives it: plain decimals with at most six places.
bool ParsePosition(const QString& text, TLatLon* point)
{
    // The fraction has one to six digits and must end in a non-zero digit, so "35.5" and "35"
    // match while "35.50" and "35." do not. The separator is a comma and exactly one space.
    static const QRegularExpression Form(
        QStringLiteral("^\\((-?\\d+(?:\\.\\d{0,5}[1-9])?), (-?\\d+(?:\\.\\d{0,5}[1-9])?)\\)$"));
    const QRegularExpressionMatch match = Form.match(text);
    if (!match.hasMatch())
        return false;
    *point = {match.captured(1).toDouble(), match.captured(2).toDouble()};
    return true;
}

QByteArray SetAddressCall(const QString& address)
{
    // The address is put in double quotes before percent-encoding, so A becomes %22A%22. Only the
    // outer parentheses stay literal.
    return "tarvek:SetAddress(" + QUrl::toPercentEncoding(u'"' + address + u'"') + ')';
}

QByteArray SetLatLonCall(const QString& position)
{
    // "(lat, lon)" -> tarvek:SetLatLon(lat,lon)
    QString arguments = position;
    // Only the space goes. The position's own parentheses become the call's, so "(35.1, 139.2)"
    // gives "tarvek:SetLatLon(35.1,139.2)".
    arguments.remove(QLatin1Char(' '));
    return "tarvek:SetLatLon" + arguments.toLatin1();
}

} // namespace

// QTest runs the private slots in declaration order, calling init before each test and cleanup
// after it.
class TestMapPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnTokyoStationWithItsMarker();
    void fitsTheBrowserArea();
    void showsTilesFromTheService();
    void positionIsTheSnapshotOfTheMarker();
    void searchMovesMarkerAndMap_data();
    void searchMovesMarkerAndMap();
    void searchesAreThrottled_data();
    void searchesAreThrottled();
    void reverseGeocodingGivesTheAddress_data();
    void reverseGeocodingGivesTheAddress();
    void everyAddressQuestionStartsAfresh();
    void staleAddressAnswerDoesNotWin();
    void clickOnTheMapMovesAndReportsTheMarker();
    void draggedMarkerIsReported();
    void mapCentresOnTheMarker();
    void markerMovesToTheMapCentre();
    void hostCallsEncodeTheirArguments_data();
    void hostCallsEncodeTheirArguments();
    void hostCallsInQuickSuccessionAllArrive();
    void worksWithoutNetwork();

private:
    // True only once the load succeeded and the page's script has defined getPosAfter.
    bool LoadPage();
    // Uses Evaluate's default limit of 10000 ms.
    QVariant Js(const QString& script) { return Evaluate(FPage, script); }
    // Both calls run in one script, and eval yields the last expression, so this returns a fresh
    // snapshot. getPosAfter alone returns the last one taken.
    QString Position() { return Js(QStringLiteral("getMarkerPos(); getPosAfter()")).toString(); }
    QStringList Notices();
    bool TilesLoaded();
    QPoint MarkerAnchor();
    void Search(const QString& address);
    // The page's reports of the marker's point, without its other calls.
    QList<QByteArray> Moves() const;

    // FProfile is a child of the test object and FRedirect a child of the profile, so both live
    // for the whole run. FServer and FView are made anew in each init. FPage is a child of FView
    // and goes with it.
    QWebEngineProfile* FProfile = nullptr;
    TGsiRedirect* FRedirect = nullptr;
    std::unique_ptr<TFakeGsi> FServer;
    std::unique_ptr<QWebEngineView> FView;
    TRecordingPage* FPage = nullptr;
};

void TestMapPage::initTestCase()
{
    // Built once, so the interceptor and both schemes are in place before any page uses the
    // profile.
    FProfile = new QWebEngineProfile(this); // off the record: nothing is kept between runs
    FRedirect = new TGsiRedirect(FProfile);
    FProfile->setUrlRequestInterceptor(FRedirect);
    InstallMapPageScheme(FProfile);
    InstallScriptGateSchemeHandler(FProfile, HostCallScheme);
}

void TestMapPage::init()
{
    // A new server per test starts with an empty event log. The interceptor gets the server's port
    // before the page loads.
    FServer = std::make_unique<TFakeGsi>();
    QVERIFY(FServer->Start());
    FRedirect->SetPort(FServer->Port());
    FView = std::make_unique<QWebEngineView>();
    FPage = new TRecordingPage(FProfile, FView.get());
    FView->setPage(FPage);
    FView->resize(BrowserArea);
    FView->show();
    // The page loads only after the window is on screen at its final size.
    QVERIFY(QTest::qWaitForWindowExposed(FView.get()));
    QVERIFY(LoadPage());
}

void TestMapPage::cleanup()
{
    // Copied first, because resetting FView also destroys FPage. The check comes last, because a
    // failing QVERIFY2 returns at once, and the view and server must still be released.
    const QStringList errors = FPage->ScriptErrors;
    FView.reset();
    FServer.reset();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

bool TestMapPage::LoadPage()
{
    // The spy exists before load starts, so the signal cannot be missed. Its first argument is the
    // success flag, and the wait is at most 15 s.
    QSignalSpy loads(FPage, &QWebEnginePage::loadFinished);
    FPage->load(MapPageUrl());
    if (!loads.wait(15000) || !loads.first().first().toBool())
        return false;
    return Js(QStringLiteral("typeof getPosAfter")).toString() == QLatin1String("function");
}

QStringList TestMapPage::Notices()
{
    // Notices with the class fading are on their way out and are not counted. The texts come in
    // document order.
    return Js(QStringLiteral("Array.from(document.querySelectorAll('#notices .notice:not(.fading)'),"
                             " function (n) { return n.textContent; })"))
        .toStringList();
}

// Every tile of the map is on show (the map keeps no failed or pending tile).
bool TestMapPage::TilesLoaded()
{
    // Array.every is true on an empty list, so the bound of at least four images keeps an empty
    // tile layer from passing. A broken or unfinished image fails the class or width check.
    return Js(QStringLiteral("var t = document.querySelectorAll('img.leaflet-tile');"
                             " t.length >= 4 && Array.from(t).every(function (i) {"
                             " return i.classList.contains('leaflet-tile-loaded') && i.naturalWidth === 256; })"))
        .toBool();
}

// Where the marker's tip stands in the browser area.
QPoint TestMapPage::MarkerAnchor()
{
    // The tip is taken at (12, 41) from the icon's top-left corner, rounded to whole pixels. If
    // the script fails, the list is empty and (-1, -1) comes back.
    const QVariantList tip = Js(QStringLiteral(
                                    "(function () {"
                                    " var r = document.querySelector('.leaflet-marker-icon').getBoundingClientRect();"
                                    " return [r.left + 12, r.top + 41]; })()"))
                                 .toList();
    return tip.size() == 2 ? QPoint(qRound(tip[0].toDouble()), qRound(tip[1].toDouble())) : QPoint(-1, -1);
}

QList<QByteArray> TestMapPage::Moves() const
{
    QList<QByteArray> moves;
    // Keeps the order in which the calls arrived.
    for (const QByteArray& call : FPage->HostCalls)
        if (call.startsWith("tarvek:SetLatLon"))
            moves << call;
    return moves;
}

void TestMapPage::Search(const QString& address)
{
    // The text is spliced into the script as a string literal, so JavaScript reads any escape in
    // it. The "text that cannot be sent" row relies on this to pass a lone surrogate.
    Js(QStringLiteral("codeAddress(%1)").arg(QStringLiteral("\"") + address + QStringLiteral("\"")));
}

void TestMapPage::opensOnTokyoStationWithItsMarker()
{
    // No snapshot has been taken yet, so getPosAfter gives an empty string.
    QCOMPARE(Js(QStringLiteral("getPosAfter()")).toString(), QString());
    QCOMPARE(Position(), QStringLiteral("(35.681236, 139.767125)"));
    QCOMPARE(MarkerAnchor(), MapCentre);
    // The marker's pictures come from the bundled map library.
    QTRY_VERIFY(
        Js(QStringLiteral("Array.from(document.querySelectorAll('.leaflet-marker-pane img, .leaflet-shadow-pane img'))"
                          ".every(function (i) { return i.complete && i.naturalWidth > 0; })"))
            .toBool());
    QCOMPARE(Js(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon').length")).toInt(), 1);
    // Each global function the host uses must exist, and its name is the failure message.
    for (const char* name : {"codeAddress", "setMapCenterToMarkerCenter", "centerMarker", "codeLatLng",
                             "getAddressAfter", "getMarkerPos", "getPosAfter"})
        QVERIFY2(Js(QStringLiteral("typeof window.%1").arg(QLatin1String(name))).toString()
                     == QLatin1String("function"),
                 name);
    QCOMPARE(Js(QStringLiteral("getAddressAfter()")).toString(), QString());
    // Opening the page sends nothing to the host.
    QVERIFY(FPage->HostCalls.isEmpty());
}

void TestMapPage::fitsTheBrowserArea()
{
    QCOMPARE(Js(QStringLiteral("[innerWidth, innerHeight]")).toList(), (QVariantList{400, 268}));
    // Scroll sizes equal to the viewport mean that nothing overflows the area.
    const QVariantList scroll = Js(QStringLiteral(
                                       "[document.documentElement.scrollWidth, document.documentElement.scrollHeight,"
                                       " document.body.scrollWidth, document.body.scrollHeight]"))
                                    .toList();
    QCOMPARE(scroll, (QVariantList{400, 268, 400, 268}));
    // The zoom buttons are compact but large enough to hit, inside the area.
    const QVariantList zoomIn = Js(QStringLiteral(
                                       "(function () { var r = document.querySelector('.leaflet-control-zoom-in')"
                                       ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()"))
                                    .toList();
    QCOMPARE(zoomIn.size(), 4);
    QVERIFY(zoomIn[0].toDouble() >= 0 && zoomIn[1].toDouble() >= 0);
    // Width and height must lie between 20 and 28 pixels.
    QVERIFY(zoomIn[2].toDouble() >= 20 && zoomIn[2].toDouble() <= 28);
    QVERIFY(zoomIn[3].toDouble() >= 20 && zoomIn[3].toDouble() <= 28);
    // The tiles' source is named and linked; its link opens outside the map.
    const QVariantList link =
        Js(QStringLiteral("(function () { var a = document.querySelector("
                          "'.leaflet-control-attribution a[href=\"https://maps.gsi.go.jp/development/ichiran.html\"]');"
                          " var r = a.getBoundingClientRect();"
                          " return [a.textContent, a.target, r.right <= innerWidth && r.bottom <= innerHeight]; })()"))
            .toList();
    // Checks the link's text, that it opens in a new window, and that it lies wholly inside the
    // viewport.
    QCOMPARE(link, (QVariantList{QStringLiteral("地理院タイル"), QStringLiteral("_blank"), true}));
}

void TestMapPage::showsTilesFromTheService()
{
    const QPointF tokyo = Project({TokyoLat, TokyoLon}, StartZoom);
    // A tile's index is its world pixel divided by 256 and truncated, giving the tile that holds
    // Tokyo Station at zoom 16.
    const QString tokyoTile =
        QStringLiteral("/xyz/std/16/%1/%2.png").arg(int(tokyo.x() / 256)).arg(int(tokyo.y() / 256));
    QTRY_VERIFY_WITH_TIMEOUT(TilesLoaded(), 10000);
    QStringList paths;
    for (const TGsiEvent& request : FServer->Events(QStringLiteral("request"), TileHost))
        paths.append(request.Path);
    QVERIFY2(paths.contains(tokyoTile), qPrintable(paths.join(QLatin1Char(' '))));
    QVERIFY(Notices().isEmpty());

    // The screenshot is saved next to the executable for inspection before its colour is checked.
    QTest::qWait(300); // the tiles fade in
    const QImage shot = FView->grab().toImage();
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/mappage.png")));
    // A corner away from the controls shows the fake tiles' pale green, not the page's background.
    const QColor sample = shot.pixelColor(340, 60);
    // A dominant green at (340, 60) shows that tiles, and not the background, are drawn there.
    QVERIFY2(sample.green() > sample.red() && sample.green() > sample.blue(), qPrintable(sample.name()));
}

void TestMapPage::positionIsTheSnapshotOfTheMarker()
{
    // The snapshot is taken before the click at (80, 60), so getPosAfter still gives the start
    // point while a new snapshot differs.
    Js(QStringLiteral("getMarkerPos()"));
    QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, QPoint(80, 60));
    QTRY_COMPARE(FPage->HostCalls.size(), 1);
    QCOMPARE(Js(QStringLiteral("getPosAfter()")).toString(), QStringLiteral("(35.681236, 139.767125)"));
    QVERIFY(Position() != QStringLiteral("(35.681236, 139.767125)"));
}

void TestMapPage::searchMovesMarkerAndMap_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("position"); // afterwards
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("name"); // the found place's whole name, handed to the box
    // In requests, 0 means the page turned the search down before sending anything. On any
    // failure, the position stays at the start point.
    QTest::newRow("hit") << "東京都新宿区西新宿2-8-1"
                         << "(35.689634, 139.692101)"
                         << "" << 1 << "東京都新宿区西新宿二丁目";
    QTest::newRow("hit far away") << "札幌市中央区北1条西2丁目"
                                  << "(43.062083, 141.354389)"
                                  << "" << 1 << "北海道札幌市中央区北一条西二丁目";
    QTest::newRow("blanks around") << "  大阪 "
                                   << "(34.686316, 135.519711)"
                                   << "" << 1 << "大阪府大阪市中央区";
    QTest::newRow("no hit") << "どこにもない町"
                            << "(35.681236, 139.767125)" << NotFound << 1 << "";
    QTest::newRow("service fails") << "サーバーエラー"
                                   << "(35.681236, 139.767125)" << SearchFailed << 1 << "";
    QTest::newRow("only blanks") << "   "
                                 << "(35.681236, 139.767125)" << NotFound << 0 << "";
    QTest::newRow("text that cannot be sent") << "\\uD800"
                                              << "(35.681236, 139.767125)" << SearchFailed << 0 << "";
}

void TestMapPage::searchMovesMarkerAndMap()
{
    QFETCH(QString, address);
    QFETCH(QString, position);
    QFETCH(QString, notice);
    QFETCH(int, requests);
    QFETCH(QString, name);
    // An empty expected notice marks a row where the search finds a place.
    const bool hit = notice.isEmpty();

    Search(address);
    if (hit) {
        QTRY_COMPARE(Moves().size(), 1);
        QCOMPARE(Moves().first(), SetLatLonCall(position));
        // Order matters: the move is reported first, then the found name.
        QTRY_COMPARE(FPage->HostCalls, (QList<QByteArray>{SetLatLonCall(position), SetAddressCall(name)}));
        // The map follows: the marker stands in its middle. The call to the host leaves while
        // the new tiles are on their way; they arrive all the same.
        QTRY_COMPARE(MarkerAnchor(), MapCentre);
        QTRY_VERIFY_WITH_TIMEOUT(TilesLoaded(), 10000);
        QVERIFY(Notices().isEmpty());
    } else {
        QTRY_COMPARE(Notices(), QStringList{notice});
        // Gives a late host call time to show up before checking that none came.
        QTest::qWait(200);
        QVERIFY(FPage->HostCalls.isEmpty());
        QCOMPARE(MarkerAnchor(), MapCentre);
    }
    QCOMPARE(Position(), position);

    const QList<TGsiEvent> sent = FServer->Events(QStringLiteral("request"), SearchHost);
    QCOMPARE(sent.size(), requests);
    for (const TGsiEvent& request : sent) {
        // The service must receive the trimmed address, so "  大阪 " is sent as 大阪. No referer or
        // cookie may go with it.
        QCOMPARE(request.Path,
                 QStringLiteral("/address-search/AddressSearch?q=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed())));
        QCOMPARE(request.Referer, QString());
        QCOMPARE(request.Cookie, QString());
    }
}

void TestMapPage::searchesAreThrottled_data()
{
    QTest::addColumn<QStringList>("addresses"); // searched one right after the other
    QTest::addColumn<QStringList>("sent");      // what reaches the service
    QTest::addColumn<QString>("position");
    // Two searches at once: the second is held back, not dropped.
    QTest::newRow("second waits its turn")
        << QStringList{"大阪", "東京都新宿区西新宿2-8-1"} << QStringList{"大阪", "東京都新宿区西新宿2-8-1"}
        << "(35.689634, 139.692101)";
    // Of three quick searches, the middle one is replaced while waiting and never sent.
    QTest::newRow("newest waiting one wins")
        << QStringList{"大阪", "宇久町平", "札幌市中央区北1条西2丁目"}
        << QStringList{"大阪", "札幌市中央区北1条西2丁目"} << "(43.062083, 141.354389)";
}

void TestMapPage::searchesAreThrottled()
{
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, sent);
    QFETCH(QString, position);

    for (const QString& address : addresses)
        Search(address);
    // Waits first for the expected number of requests, then for the newest search's position.
    QTRY_COMPARE(FServer->Events(QStringLiteral("request"), SearchHost).size(), sent.size());
    QTRY_COMPARE(Position(), position);
    QTest::qWait(1200); // nothing more leaves
    const QList<TGsiEvent> requests = FServer->Events(QStringLiteral("request"), SearchHost);
    QCOMPARE(requests.size(), sent.size());
    for (int i = 0; i < requests.size(); ++i) {
        // The query after "q=" must decode to the searched text, and consecutive requests must be
        // at least 0.95 apart in the server's recorded time.
        QCOMPARE(QUrl::fromPercentEncoding(requests[i].Path.section(QLatin1String("q="), 1).toLatin1()), sent[i]);
        if (i > 0)
            QVERIFY2(requests[i].Time - requests[i - 1].Time >= 0.95,
                     qPrintable(QString::number(requests[i].Time - requests[i - 1].Time)));
    }
    // Only the newest search moves the marker, and only once.
    QCOMPARE(Moves(), QList<QByteArray>{SetLatLonCall(position)});
}

void TestMapPage::reverseGeocodingGivesTheAddress_data()
{
    // With an empty address no search is made, and the marker stays at the start point.
    QTest::addColumn<QString>("address"); // searched first to put the marker there; none: Tokyo Station
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice");
    QTest::newRow("start point") << ""
                                 << "日本 東京都千代田区丸の内一丁目"
                                 << "";
    QTest::newRow("ward") << "東京都新宿区西新宿2-8-1"
                          << "日本 東京都新宿区西新宿二丁目"
                          << "";
    QTest::newRow("Hokkaido code without its leading zero") << "札幌市中央区北1条西2丁目"
                                                            << "日本 北海道札幌市中央区北一条西二丁目"
                                                            << "";
    QTest::newRow("town in a district") << "奥多摩町氷川"
                                        << "日本 東京都西多摩郡奥多摩町氷川"
                                        << "";
    QTest::newRow("town merged into a city") << "宇久町平"
                                             << "日本 長崎県佐世保市宇久町平"
                                             << "";
    QTest::newRow("no town part") << "檜原村"
                                  << "日本 東京都西多摩郡檜原村"
                                  << "";
    QTest::newRow("sea") << "東京湾"
                         << "" << NotFound;
    QTest::newRow("unknown municipality") << "番地不明の地点"
                                          << "" << NotFound;
    QTest::newRow("service fails") << "壊れる地点"
                                   << "" << AddressFailed;
}

void TestMapPage::reverseGeocodingGivesTheAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, answer);
    QFETCH(QString, notice);
    if (!address.isEmpty()) {
        Search(address);
        QTRY_COMPARE(Moves().size(), 1);
    }
    const QString position = Position();
    TLatLon point;
    // Also checks that the snapshot has the six-decimal form.
    QVERIFY(ParsePosition(position, &point));

    Js(QStringLiteral("codeLatLng()"));
    if (answer.isEmpty()) {
        QTRY_COMPARE(Notices(), QStringList{notice});
        QCOMPARE(Js(QStringLiteral("getAddressAfter()")).toString(), QString());
    } else {
        QTRY_COMPARE(Js(QStringLiteral("getAddressAfter()")).toString(), answer);
        QVERIFY(Notices().isEmpty());
    }
    const QList<TGsiEvent> sent = FServer->Events(QStringLiteral("request"), ReverseHost);
    QCOMPARE(sent.size(), 1);
    // The expected query comes from the position text: "(35.681236, 139.767125)" gives lat
    // 35.681236 and lon 139.767125. The first character is dropped from the part before the comma,
    // and the last is cut from the part after ", ".
    QCOMPARE(
        sent.first().Path,
        QStringLiteral("/reverse-geocoder/LonLatToAddress?lat=%1&lon=%2")
            .arg(position.section(QLatin1Char(','), 0, 0).mid(1), position.section(QLatin1String(", "), 1).chopped(1)));
    QCOMPARE(sent.first().Referer, QString());
    QCOMPARE(sent.first().Cookie, QString());
}

void TestMapPage::everyAddressQuestionStartsAfresh()
{
    Js(QStringLiteral("codeLatLng()"));
    QTRY_COMPARE(Js(QStringLiteral("getAddressAfter()")).toString(), QStringLiteral("日本 東京都千代田区丸の内一丁目"));
    // Asking again clears the previous answer at once, within the same script.
    QCOMPARE(Js(QStringLiteral("codeLatLng(); getAddressAfter()")).toString(), QString());
    // The second question waits for its turn and then gets its own answer.
    QTRY_COMPARE_WITH_TIMEOUT(FServer->Events(QStringLiteral("answered"), ReverseHost).size(), 2, 5000);
    QTRY_COMPARE(Js(QStringLiteral("getAddressAfter()")).toString(), QStringLiteral("日本 東京都千代田区丸の内一丁目"));
}

void TestMapPage::staleAddressAnswerDoesNotWin()
{
    // The first answer is slow, so it arrives after the answer to the second question. It must not
    // overwrite that newer address, even 300 ms later.
    Search(QStringLiteral("遅い応答の地点"));
    QTRY_COMPARE(Moves().size(), 1);
    Js(QStringLiteral("codeLatLng()")); // answered only after 2.5 s
    Search(QStringLiteral("東京都新宿区西新宿2-8-1"));
    QTRY_COMPARE(Moves().size(), 2);
    Js(QStringLiteral("codeLatLng()"));
    QTRY_COMPARE(Js(QStringLiteral("getAddressAfter()")).toString(), QStringLiteral("日本 東京都新宿区西新宿二丁目"));
    QTRY_COMPARE_WITH_TIMEOUT(FServer->Events(QStringLiteral("answered"), ReverseHost).size(), 2, 5000);
    // The slow answer is the last one the server sends.
    QCOMPARE(FServer->Events(QStringLiteral("answered"), ReverseHost).last().Path,
             QStringLiteral("/reverse-geocoder/LonLatToAddress?lat=35&lon=135"));
    QTest::qWait(300);
    QCOMPARE(Js(QStringLiteral("getAddressAfter()")).toString(), QStringLiteral("日本 東京都新宿区西新宿二丁目"));
}

void TestMapPage::clickOnTheMapMovesAndReportsTheMarker()
{
    // The marker tip must land on the clicked pixel. The reported point must match the projection
    // within 1e-6°, about the six-decimal rounding.
    const QPoint pixel(90, 200);
    QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, pixel);
    QTRY_COMPARE(FPage->HostCalls.size(), 1);
    QCOMPARE(MarkerAnchor(), pixel);
    const QString position = Position();
    QCOMPARE(FPage->HostCalls.first(), SetLatLonCall(position));
    TLatLon point;
    QVERIFY(ParsePosition(position, &point));
    const TLatLon expected = PointAtStartView(pixel);
    QVERIFY2(std::abs(point.Lat - expected.Lat) < 1e-6 && std::abs(point.Lon - expected.Lon) < 1e-6,
             qPrintable(position));
}

void TestMapPage::draggedMarkerIsReported()
{
    QWidget* surface = FView->focusProxy();
    // The press starts 20 px above the tip. The move goes in six steps of one sixth of (60, 40),
    // 30 ms apart.
    QPoint grip = MapCentre - QPoint(0, 20); // on the marker's body, above its tip
    const QPoint shift(60, 40);
    QTest::mousePress(surface, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(surface, grip + shift * step / 6);
        QTest::qWait(30);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, {}, grip + shift);
    QTRY_COMPARE(FPage->HostCalls.size(), 1);
    QCOMPARE(MarkerAnchor(), MapCentre + shift);
    const QString position = Position();
    QCOMPARE(FPage->HostCalls.first(), SetLatLonCall(position));
    TLatLon point;
    QVERIFY(ParsePosition(position, &point));
    const TLatLon expected = PointAtStartView(MapCentre + shift);
    // A drag gets a looser bound, 3e-5°, than a click.
    QVERIFY2(std::abs(point.Lat - expected.Lat) < 3e-5 && std::abs(point.Lon - expected.Lon) < 3e-5,
             qPrintable(position));
}

void TestMapPage::mapCentresOnTheMarker()
{
    const QPoint pixel(330, 220);
    QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, pixel);
    QTRY_COMPARE(FPage->HostCalls.size(), 1);
    const QString position = Position();
    // Panning the map to the marker keeps its position and sends no host call.
    Js(QStringLiteral("setMapCenterToMarkerCenter()"));
    QTRY_COMPARE(MarkerAnchor(), MapCentre);
    QCOMPARE(Position(), position);
    QCOMPARE(FPage->HostCalls.size(), 1);
}

void TestMapPage::markerMovesToTheMapCentre()
{
    const QPoint pixel(330, 220);
    QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, pixel);
    QTRY_COMPARE(FPage->HostCalls.size(), 1);
    QCOMPARE(MarkerAnchor(), pixel);
    // The marker moves to the map's centre at once, so no retry is needed. Only the report to the
    // host comes later.
    Js(QStringLiteral("centerMarker()"));
    QCOMPARE(MarkerAnchor(), MapCentre);
    QTRY_COMPARE(FPage->HostCalls.size(), 2);
    // The map has not panned, so its centre is still the start point.
    QCOMPARE(Position(), QStringLiteral("(35.681236, 139.767125)"));
    QCOMPARE(FPage->HostCalls.last(), QByteArray("tarvek:SetLatLon(35.681236,139.767125)"));
}

void TestMapPage::hostCallsEncodeTheirArguments_data()
{
    QTest::addColumn<QString>("call"); // a script
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<int>("arguments");
    QTest::newRow("address")
        << "callHost('SetAddress', ['東京都千代田区'])"
        << QByteArray("tarvek:SetAddress(%22%E6%9D%B1%E4%BA%AC%E9%83%BD%E5%8D%83%E4%BB%A3%E7%94%B0%E5%8C%BA%22)") << 1;
    // Full-width comma and parenthesis keep the host's split at "," and ")" from cutting the text.
    QTest::newRow("comma and parenthesis turn full-width")
        << "callHost('SetAddress', ['1,2)3'])" << QByteArray("tarvek:SetAddress(%221%EF%BC%8C2%EF%BC%893%22)") << 1;
    QTest::newRow("empty text") << "callHost('SetAddress', [''])" << QByteArray("tarvek:SetAddress(%22%22)") << 1;
    QTest::newRow("quotes doubled") << "callHost('SetAddress', ['say \"hi\"'])"
                                    << QByteArray("tarvek:SetAddress(%22say%20%22%22hi%22%22%22)") << 1;
    QTest::newRow("blanks and semicolon kept")
        << "callHost('SetAddress', [' a; '])" << QByteArray("tarvek:SetAddress(%22%20a%3B%20%22)") << 1;
    QTest::newRow("percent, plus, opening parenthesis")
        << "callHost('SetAddress', ['100%+(x)'])" << QByteArray("tarvek:SetAddress(%22100%25%2B(x%EF%BC%89%22)") << 1;
    QTest::newRow("numbers") << "callHost('SetLatLon', [35.681236, 139.767125])"
                             << QByteArray("tarvek:SetLatLon(35.681236,139.767125)") << 2;
    // Six decimal places at most, with trailing zeros and exponents dropped: 1e-7 becomes 0.
    QTest::newRow("numbers rounded, no exponent")
        << "callHost('SetLatLon', [-33.86880049, 1e-7])" << QByteArray("tarvek:SetLatLon(-33.8688,0)") << 2;
    // A value that rounds to zero is written as 0, not -0.
    QTest::newRow("tiny negative is zero")
        << "callHost('SetLatLon', [-1e-9, 12.3456789])" << QByteArray("tarvek:SetLatLon(0,12.345679)") << 2;
}

void TestMapPage::hostCallsEncodeTheirArguments()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, url);
    QFETCH(int, arguments);
    Js(call);
    QTRY_COMPARE(FPage->HostCalls.size(), 1);
    QCOMPARE(FPage->HostCalls.first(), url);
    // The host decodes first and then splits at "," and ")": the pieces must be the arguments.
    const QString decoded = QUrl::fromPercentEncoding(url).section(QLatin1Char('('), 1);
    QCOMPARE(decoded.split(QRegularExpression(QStringLiteral("[,)]")), Qt::SkipEmptyParts).size(), arguments);
}

void TestMapPage::hostCallsInQuickSuccessionAllArrive()
{
    // Twenty calls from one script must all be recorded, in order, with no extra ones later.
    Js(QStringLiteral("for (var i = 0; i < 20; ++i) callHost('SetAddress', ['n' + i]);"));
    QTRY_COMPARE(FPage->HostCalls.size(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(FPage->HostCalls[i], QByteArray("tarvek:SetAddress(%22n") + QByteArray::number(i) + "%22)");
    QTest::qWait(200);
    QCOMPARE(FPage->HostCalls.size(), 20);
}

void TestMapPage::worksWithoutNetwork()
{
    // With the server stopped, the reloaded page gets no tiles. The notice must appear once,
    // however many tiles fail.
    FServer->Stop();
    QVERIFY(LoadPage());
    QTRY_COMPARE(Notices(), QStringList{NoTiles});
    QTest::qWait(500); // more tiles fail; the notice stays single
    QCOMPARE(Notices(), QStringList{NoTiles});
    QVERIFY(FView->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/mappage-offline.png")));
    QCOMPARE(Position(), QStringLiteral("(35.681236, 139.767125)"));

    // Clicks and both centring functions still work without the network.
    QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_COMPARE(FPage->HostCalls.size(), 1);
    Js(QStringLiteral("setMapCenterToMarkerCenter()"));
    QTRY_COMPARE(MarkerAnchor(), MapCentre);
    Js(QStringLiteral("centerMarker()"));
    QTRY_COMPARE(FPage->HostCalls.size(), 2);
    const QString position = Position();
    QCOMPARE(FPage->HostCalls.last(), SetLatLonCall(position));

    // Search and address lookup fail with their notices, and the position and host calls stay as
    // they were.
    Search(QStringLiteral("大阪"));
    QTRY_VERIFY(Notices().contains(SearchFailed));
    QCOMPARE(Position(), position);
    Js(QStringLiteral("codeLatLng()"));
    QTest::qWait(1500);
    QCOMPARE(Js(QStringLiteral("getAddressAfter()")).toString(), QString());
    QVERIFY(Notices().contains(AddressFailed));
    QCOMPARE(FPage->HostCalls.size(), 2);
}

int main(int argc, char** argv)
{
    // Qt WebEngine needs custom URL schemes registered before the application object exists, so
    // these calls come first.
    PrepareWebEngineEnvironment();
    RegisterMapPageScheme();
    RegisterScriptGateUrlScheme(HostCallScheme);
    QApplication application(argc, argv);
    TestMapPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MapPage.moc"
