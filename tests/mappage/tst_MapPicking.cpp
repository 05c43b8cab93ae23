/*
 * Drives the map page in a real QWebEngineView against a local fake GSI server (TFakeGsi),
 * checking how typed coordinates are read, how an ambiguous address search offers candidates, and
 * how the tile-layer control switches layers. initTestCase builds one profile shared by every
 * test, with a request interceptor and the page's scheme handlers. init starts a fresh server,
 * view and recording page for each test, hands the server's port to the interceptor and loads the
 * map page. cleanup fails any test whose page reported script errors. Tests act through Js, key
 * clicks on the focused widget and mouse clicks on the view's focus proxy, then check the DOM, the
 * host calls FPage recorded and the requests the server logged.
 */
#include "FakeGsi.h"
#include "GsiRedirect.h"
#include "RecordingPage.h"
#include "app/MapPageScheme.h"
#include "app/WebEngineEnvironment.h"
#include "bridge/webengine/ScriptGateScheme.h"
#include "core/text/JavaScriptLiteral.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Host names used to filter the server's event log: address search, reverse geocoding and map
// tiles; tests count the requests logged per host.
const QString SearchHost = QStringLiteral("msearch.gsi.go.jp");
const QString ReverseHost = QStringLiteral("mreversegeocoder.gsi.go.jp");
const QString TileHost = QStringLiteral("cyberjapandata.gsi.go.jp");
// Size of the view. Its centre, (200, 134), is where typedPointMovesTheMarker expects the marker's
// tip once the map has centred on a typed point.
const QSize BrowserArea(400, 268);
// The marker's position right after load, written the way Position() returns it; rows that expect
// the marker not to move use it, and typedPointMovesTheMarker derives whether a move is expected
// by comparing against it.
const QString StartPosition = QStringLiteral("(35.681236, 139.767125)");
// Notice texts compared against Notices(); the range in OutsideJapan matches the corner rows,
// where 20, 122 and 46, 154 are accepted and 19.999999 or 154.000001 are refused.
const QString NotFound = QStringLiteral("見つかりません");
const QString OutsideJapan = QStringLiteral("日本の範囲外です（緯度20～46、経度122～154）");
const QString ReadSwapped = QStringLiteral("緯度と経度を入れ替えて読みました");
// Index order 0, 1, 2 is shared with LayerColours, ShownLayer's result, the "layer" and "shown"
// test columns and the Ids array of the layer-control test.
const QStringList LayerNames = {QStringLiteral("標準地図"), QStringLiteral("淡色地図"), QStringLiteral("写真")};

// The colours of the stand-in's tiles of each layer (tests/fixtures/fake_gsi.py).
const QList<QList<QRgb>> LayerColours = {
    {qRgb(150, 166, 190), qRgb(196, 208, 222), qRgb(226, 240, 216), qRgb(236, 246, 228)},
    {qRgb(170, 170, 170), qRgb(214, 214, 214), qRgb(240, 240, 240), qRgb(248, 248, 248)},
    {qRgb(40, 48, 36), qRgb(150, 140, 128), qRgb(72, 92, 60), qRgb(98, 112, 78)},
};

// Which layer's tiles a picture of the map shows: the layer whose colours most samples of
// an area without controls and marker have; -1 when no layer has most.
int ShownLayer(const QImage& shot)
{
    // One vote counter per layer, in LayerColours order.
    QList<int> votes(LayerColours.size(), 0);
    // Samples a 5 by 5 grid, y 60 to 120 in steps of 15 and x 250 to 370 in steps of 30, so 25
    // pixels. Each pixel's alpha is forced to opaque because qRgb values are opaque, and a pixel
    // votes for every layer that lists its colour.
    for (int y = 60; y <= 120; y += 15)
        for (int x = 250; x <= 370; x += 30)
            for (qsizetype layer = 0; layer < LayerColours.size(); ++layer)
                if (LayerColours[layer].contains(shot.pixel(x, y) | 0xFF000000))
                    ++votes[layer];
    // On a tie, max_element returns the first maximum, so the lower layer index wins.
    const auto most = std::max_element(votes.begin(), votes.end());
    // The threshold of 12 means more than half of the 25 samples. For example, 13 pale-coloured
    // samples return 1, while 12 return -1.
    return *most > 12 ? int(most - votes.begin()) : -1;
}

// Keys as the rows of the tables write them: names joined by ",".
QList<Qt::Key> KeysOf(const QString& names)
{
    // Maps row key names to Qt keys; "Enter" is the main Return key. Any other name becomes
    // Key_unknown, which Press rejects.
    static const QHash<QString, Qt::Key> Keys = {
        {QStringLiteral("Down"), Qt::Key_Down},     {QStringLiteral("Up"), Qt::Key_Up},
        {QStringLiteral("Home"), Qt::Key_Home},     {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Enter"), Qt::Key_Return},  {QStringLiteral("Space"), Qt::Key_Space},
        {QStringLiteral("Escape"), Qt::Key_Escape}, {QStringLiteral("Tab"), Qt::Key_Tab},
    };
    QList<Qt::Key> keys;
    // Empty parts are skipped, so a row whose keys are "" presses nothing.
    for (const QString& name : names.split(u',', Qt::SkipEmptyParts))
        keys.append(Keys.value(name, Qt::Key_unknown));
    return keys;
}

} // namespace

// Picking the exact point in the map page: coordinates typed into the address box, the
// candidates of an ambiguous search, the tile layers and their control; against the GSI
// stand-in, in a real browser, by keyboard and mouse.
class TestMapPicking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs initTestCase once, and runs init and cleanup around every test function and every
    // data row, so each row gets its own server, view and page.
    void initTestCase();
    void init();
    void cleanup();

    void pointTextIsRead_data();
    void pointTextIsRead();
    void typedPointMovesTheMarker_data();
    void typedPointMovesTheMarker();
    void typedPointKeepsALaterMarkerMove();

    void ambiguousSearchOffersItsPlaces();
    void candidateListIsWorkedByKeysAndMouse_data();
    void candidateListIsWorkedByKeysAndMouse();
    void longCandidateListShowsTheFirstTen();

    void layerMenuIsWorkedByMouse();
    void layerControlIsReachedAndWorkedByKeys_data();
    void layerControlIsReachedAndWorkedByKeys();
    void pageOpensWithTheGivenLayer_data();
    void pageOpensWithTheGivenLayer();

private:
    // Helpers that reach into the page. Every script goes through Js and runs in the current
    // FPage.
    bool LoadPage(const QUrl& url);
    QVariant Js(const QString& script) { return Evaluate(FPage, script); }
    // A script's value is that of its last statement, so this returns getPosAfter() after
    // getMarkerPos() has run; the result is a string such as StartPosition.
    QString Position() { return Js(QStringLiteral("getMarkerPos(); getPosAfter()")).toString(); }
    QStringList Notices();
    QStringList Texts(const QString& selector);
    // Class of the element that has focus inside the page, used to tell whether the candidate
    // list, the map or the layer button holds the keyboard.
    QString FocusedClass() { return Js(QStringLiteral("document.activeElement.className")).toString(); }
    QRect Box(const QString& selector);
    // Calls the page's codeAddress directly with the text as a JavaScript string literal, instead
    // of typing it into the page.
    void Search(const QString& text) { Js(QStringLiteral("codeAddress(%1)").arg(JavaScriptStringLiteral(text))); }
    void Press(const QString& keys);
    QStringList TilePaths();
    bool TilesLoaded();
    void SaveScreenshot(const QString& name);

    // Lives for the whole run as a child of the test object; the interceptor and scheme handlers
    // are installed on it once.
    QWebEngineProfile* FProfile = nullptr;
    TGsiRedirect* FRedirect = nullptr;
    // Recreated in init for every test, so its event log holds only that test's requests.
    std::unique_ptr<TFakeGsi> FServer;
    std::unique_ptr<QWebEngineView> FView;
    // Created in init with the view passed to its constructor; cleanup resets the view and never
    // deletes FPage itself.
    TRecordingPage* FPage = nullptr;
};

void TestMapPicking::initTestCase()
{
    FProfile = new QWebEngineProfile(this); // off the record: nothing is kept between runs
    // The interceptor is created as a child of the profile; its port is set per test in init, once
    // the new server knows its port.
    FRedirect = new TGsiRedirect(FProfile);
    FProfile->setUrlRequestInterceptor(FRedirect);
    InstallMapPageScheme(FProfile);
    // Handlers go on the profile here, while main registers the schemes themselves before the
    // application exists.
    InstallScriptGateSchemeHandler(FProfile, HostCallScheme);
}

void TestMapPicking::init()
{
    FServer = std::make_unique<TFakeGsi>();
    // If the server fails to start, init fails and QTest skips the row.
    QVERIFY(FServer->Start());
    // Must happen before LoadPage, so the page's first requests already go to this test's server.
    FRedirect->SetPort(FServer->Port());
    FView = std::make_unique<QWebEngineView>();
    // The page uses the shared profile, so it shares its interceptor and scheme handlers.
    FPage = new TRecordingPage(FProfile, FView.get());
    FView->setPage(FPage);
    FView->resize(BrowserArea);
    FView->show();
    // Keys reach the page only in the active window.
    FView->activateWindow();
    // Key clicks sent by Press only take effect once this has succeeded.
    QVERIFY(QTest::qWaitForWindowActive(FView.get()));
    // Every test starts on the default map page; pageOpensWithTheGivenLayer loads the page a
    // second time with a layer.
    QVERIFY(LoadPage(MapPageUrl()));
}

void TestMapPicking::cleanup()
{
    // Copies the errors before tearing down, and checks them only afterwards: QVERIFY2 returns
    // from cleanup on failure, and the view and server must still be destroyed when it does.
    const QStringList errors = FPage->ScriptErrors;
    FView.reset();
    FServer.reset();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

bool TestMapPicking::LoadPage(const QUrl& url)
{
    // The spy is attached before load() so a fast loadFinished is not missed.
    QSignalSpy loads(FPage, &QWebEnginePage::loadFinished);
    FPage->load(url);
    // Waits up to 15 s. The first argument of the first loadFinished is the load's ok flag.
    if (!loads.wait(15000) || !loads.first().first().toBool())
        return false;
    // A load that succeeds is not enough: the page's script must also have defined getPosAfter,
    // which Position() relies on.
    return Js(QStringLiteral("typeof getPosAfter")).toString() == QLatin1String("function");
}

QStringList TestMapPicking::Notices()
{
    // Notices that carry the fading class are left out, so a notice on its way out never counts.
    return Texts(QStringLiteral("#notices .notice:not(.fading)"));
}

QStringList TestMapPicking::Texts(const QString& selector)
{
    // Returns the textContent of each match in document order, and an empty list when nothing
    // matches; tests compare against an empty list to check that an element is gone.
    return Js(QStringLiteral("Array.from(document.querySelectorAll(%1), function (n) { return n.textContent; })")
                  .arg(JavaScriptStringLiteral(selector)))
        .toStringList();
}

QRect TestMapPicking::Box(const QString& selector)
{
    // Returns the element's viewport rectangle as four numbers, or an empty array when the
    // selector finds nothing.
    const QVariantList box = Js(QStringLiteral("(function () { var e = document.querySelector(%1);"
                                               " if (!e) return [];"
                                               " var r = e.getBoundingClientRect();"
                                               " return [r.left, r.top, r.width, r.height]; })()")
                                    .arg(JavaScriptStringLiteral(selector)))
                                 .toList();
    // An absent element gives a null QRect, which isEmpty() reports, as the option click checks.
    if (box.size() != 4)
        return {};
    return QRect(qRound(box[0].toDouble()), qRound(box[1].toDouble()), qRound(box[2].toDouble()),
                 qRound(box[3].toDouble()));
}

// Keys go where the user's keys go: to the widget that has the keyboard.
void TestMapPicking::Press(const QString& keys)
{
    // An unknown name fails the test instead of being skipped silently. A failed QVERIFY only
    // leaves Press, but the test is still marked failed.
    for (const Qt::Key key : KeysOf(keys)) {
        QVERIFY(key != Qt::Key_unknown);
        // Keys go to whichever widget has focus, so they fail if no widget has the keyboard.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, key);
        // The short wait runs the event loop between keys, so the page handles each key before the
        // next arrives.
        QTest::qWait(20);
    }
}

QStringList TestMapPicking::TilePaths()
{
    QStringList paths;
    // Only "request" events for the tile host, in the order the server logged them. Callers take
    // size() before an action and mid(before) after it to get just the new requests.
    for (const TGsiEvent& request : FServer->Events(QStringLiteral("request"), TileHost))
        paths.append(request.Path);
    return paths;
}

bool TestMapPicking::TilesLoaded()
{
    // True only when at least four Leaflet tile images exist and each has loaded at 256 pixels
    // wide. It is false while tiles are still loading, so callers poll it with QTRY and a timeout.
    return Js(QStringLiteral("var t = document.querySelectorAll('img.leaflet-tile');"
                             " t.length >= 4 && Array.from(t).every(function (i) {"
                             " return i.classList.contains('leaflet-tile-loaded') && i.naturalWidth === 256; })"))
        .toBool();
}

void TestMapPicking::SaveScreenshot(const QString& name)
{
    // Writes the picture next to the test binary and logs its path.
    const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
    QVERIFY(FView->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

void TestMapPicking::pointTextIsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isPoint");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    // Only the swapped rows set this true; their lat and lon columns hold the values already put
    // back into latitude, longitude order.
    QTest::addColumn<bool>("swapped"); // read in the other order than written
    // Row builders: a point with swapped false, a point with swapped true, and an address row
    // whose zero coordinates are never compared.
    const auto point = [](const char* name, const QString& text, double lat, double lon) {
        QTest::newRow(name) << text << true << lat << lon << false;
    };
    const auto swapped = [](const char* name, const QString& text, double lat, double lon) {
        QTest::newRow(name) << text << true << lat << lon << true;
    };
    const auto address = [](const char* name, const QString& text) {
        QTest::newRow(name) << text << false << 0.0 << 0.0 << false;
    };
    // 139°46'01" in decimal: 139 + 46/60 + 1/3600 = 139.766944..., shared by the rows written with
    // whole seconds.
    const double seconds = 139.0 + 46.0 / 60 + 1.0 / 3600;
    point("decimal, comma and blank", QStringLiteral("35.681236, 139.767125"), 35.681236, 139.767125);
    point("decimal, blank", QStringLiteral("35.681236 139.767125"), 35.681236, 139.767125);
    point("decimal, comma only", QStringLiteral("35.681236,139.767125"), 35.681236, 139.767125);
    point("blanks around the comma", QStringLiteral("  35.681236 ,\t139.767125 "), 35.681236, 139.767125);
    point("whole degrees", QStringLiteral("35 139"), 35, 139);
    point("full-width digits and separators", QStringLiteral("３５．６８１２３６，　１３９．７６７１２５"), 35.681236,
          139.767125);
    point("ideographic comma", QStringLiteral("35.681236、139.767125"), 35.681236, 139.767125);
    point("in parentheses", QStringLiteral("(35.681236, 139.767125)"), 35.681236, 139.767125);
    point("北緯 and 東経", QStringLiteral("北緯35.681236 東経139.767125"), 35.681236, 139.767125);
    point("N and E before", QStringLiteral("N35.681236 E139.767125"), 35.681236, 139.767125);
    point("N and E after", QStringLiteral("35.681236N, 139.767125E"), 35.681236, 139.767125);
    point("marks give the order", QStringLiteral("E139.767125 N35.681236"), 35.681236, 139.767125);
    point("lower-case marks, nothing between", QStringLiteral("n35.68e139.76"), 35.68, 139.76);
    point("full-width marks", QStringLiteral("Ｎ３５．６８　Ｅ１３９．７６"), 35.68, 139.76);
    // 35°40'52.5" = 35 + 40/60 + 52.5/3600 = 35 + 0.666667 + 0.014583 = 35.68125.
    point("degrees, minutes, seconds", QStringLiteral("35°40'52.5\"N 139°46'01.6\"E"), 35.68125,
          139.0 + 46.0 / 60 + 1.6 / 3600);
    point("primes", QStringLiteral("35°40′52.5″N 139°46′01.6″E"), 35.68125, 139.0 + 46.0 / 60 + 1.6 / 3600);
    point("two apostrophes for seconds", QStringLiteral("35°40'52.5''N 139°46'01.6''E"), 35.68125,
          139.0 + 46.0 / 60 + 1.6 / 3600);
    point("度分秒", QStringLiteral("北緯35度40分52.5秒 東経139度46分1.6秒"), 35.68125, 139.0 + 46.0 / 60 + 1.6 / 3600);
    // Decimal minutes: 40.875/60 = 0.68125 gives 35.68125, and 46.5/60 = 0.775 gives 139.775.
    point("degrees and decimal minutes", QStringLiteral("35°40.875'N 139°46.5'E"), 35.68125, 139.775);
    point("decimal degrees with signs", QStringLiteral("35.68125° 139.775°"), 35.68125, 139.775);
    point("south and west", QStringLiteral("33.8688S 70.5W"), -33.8688, -70.5);
    point("南緯 and 西経", QStringLiteral("南緯33.8688 西経70.5"), -33.8688, -70.5);
    point("minus sign", QStringLiteral("−33.8688, 151.2093"), -33.8688, 151.2093);
    // A first number beyond any latitude, with a second number that is a valid latitude, is read
    // swapped.
    swapped("longitude first", QStringLiteral("139.767125, 35.681236"), 35.681236, 139.767125);
    swapped("longitude first, blank only", QStringLiteral("139.767125 35.681236"), 35.681236, 139.767125);
    swapped("longitude first, negative", QStringLiteral("-157.8, 21.3"), 21.3, -157.8);
    // Both numbers exceed 90, so swapping could not give a valid latitude either; the pair is kept
    // as written, with swapped false.
    point("both beyond a latitude: as written, which the range then refuses", QStringLiteral("139, 135"), 139, 135);
    // 90 is still a valid latitude, so nothing is swapped.
    point("first at the largest latitude: as written", QStringLiteral("90, 135"), 90, 135);
    point("typographic quotes", QStringLiteral("35°40’52”N 139°46’01”E"), 35.0 + 40.0 / 60 + 52.0 / 3600, seconds);
    point("typographic single quotes for both", QStringLiteral("35°40’52’’N 139°46’01’’E"),
          35.0 + 40.0 / 60 + 52.0 / 3600, seconds);
    point("ordinal sign for degrees", QStringLiteral("35º40'52\"N 139º46'01\"E"), 35.0 + 40.0 / 60 + 52.0 / 3600,
          seconds);
    point("緯度 and 経度", QStringLiteral("緯度35.681236 経度139.767125"), 35.681236, 139.767125);
    point("緯度 and 経度 with colons", QStringLiteral("緯度: 35.681236, 経度: 139.767125"), 35.681236, 139.767125);
    point("full-width colons", QStringLiteral("緯度：35.68　経度：139.76"), 35.68, 139.76);
    point("北緯 and 東経 with colons", QStringLiteral("北緯：35.68 東経：139.76"), 35.68, 139.76);
    point("labels give the order", QStringLiteral("経度139.76、緯度35.68"), 35.68, 139.76);
    point("a label takes a sign", QStringLiteral("緯度 -33.8688 経度 151.2093"), -33.8688, 151.2093);
    point("slash between decimals", QStringLiteral("35.681236/139.767125"), 35.681236, 139.767125);
    point("slash with blanks", QStringLiteral("35.681236 / 139.767125"), 35.681236, 139.767125);
    // In this link form the point follows the zoom after "#"; any query after the longitude is
    // ignored.
    point("地理院地図 link",
          QStringLiteral("https://maps.gsi.go.jp/#16/35.681236/139.767125/&base=std&ls=std&disp=1"
                         "&vs=c1g1j0h0k0l0u0t0z0r0s0m0f1"),
          35.681236, 139.767125);
    point("地理院地図 link ending at the point", QStringLiteral("https://maps.gsi.go.jp/#5/36.104611/140.084556"),
          36.104611, 140.084556);
    point("link with @lat,lon,zoom", QStringLiteral("https://www.example.com/maps/@35.681236,139.767125,15z?hl=ja"),
          35.681236, 139.767125);
    point("link with lat= and lon=", QStringLiteral("https://example.jp/map?lat=35.681236&lon=139.767125&z=16"),
          35.681236, 139.767125);
    point("link with lng= before lat=", QStringLiteral("http://example.jp/?lng=139.767125&lat=35.681236"), 35.681236,
          139.767125);
    // From here on pointText must return null, which the test reads as "address": the text goes to
    // the address search instead.
    address("slash between whole numbers: a date", QStringLiteral("12/25"));
    address("slash in a date with the year", QStringLiteral("2024/12/25"));
    address("a label alone", QStringLiteral("緯度35.68"));
    address("two latitude labels", QStringLiteral("緯度35.68 緯度139.76"));
    address("a label and a hemisphere on one number", QStringLiteral("緯度N35.68 経度E139.76"));
    address("a link without a point", QStringLiteral("https://maps.gsi.go.jp/#16/"));
    address("a link with a point missing its longitude", QStringLiteral("https://example.jp/map?lat=35.681236"));
    // A link followed by more text is not a point, although the same link alone is.
    address("a link with text after it", QStringLiteral("https://maps.gsi.go.jp/#16/35.68/139.76/ 東京"));
    address("a place with ordinal sign", QStringLiteral("第1º地区"));
    address("house number", QStringLiteral("1-2-3"));
    address("address with numbers", QStringLiteral("東京都千代田区丸の内1-9-1"));
    address("numbers with 丁目", QStringLiteral("3丁目 4"));
    address("postal code", QStringLiteral("100-0005"));
    address("one number", QStringLiteral("35.681236"));
    address("three numbers", QStringLiteral("35.68, 139.76, 12"));
    address("numbers run together", QStringLiteral("35.68139.76"));
    address("decimal commas", QStringLiteral("35,68 139,76"));
    address("exponents", QStringLiteral("3.5e1 1.39e2"));
    // Minutes and seconds of 60 are refused, as the next row shows for seconds.
    address("60 minutes", QStringLiteral("35°60'N 139°E"));
    address("60 seconds", QStringLiteral("35°40'60\"N 139°E"));
    address("decimals before minutes", QStringLiteral("35.5°40'N 139°E"));
    address("one mark only", QStringLiteral("35.68N 139.76"));
    address("two latitudes", QStringLiteral("N35.68 S139.76"));
    address("sign beside a mark", QStringLiteral("-35.68N 139.76E"));
    address("a word", QStringLiteral("Tokyo 35"));
    // A 30001-character string of digits ending in a letter; this row expects it read as an
    // address.
    address("a box full of digits, answered at once", QString(30000, u'1') + u'x');
    // Expected as an address although the text after the blanks is a valid point on its own.
    address("a point after more blanks than the longest point has characters",
            QString(100, u' ') + QStringLiteral("35.681236, 139.767125"));
}

void TestMapPicking::pointTextIsRead()
{
    QFETCH(QString, text);
    QFETCH(bool, isPoint);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(bool, swapped);
    // Wraps pointText in a function that turns null into the string 'address' and a point into
    // [lat, lon, swapped], so one QVariant carries either answer.
    const QVariant read = Js(
        QStringLiteral("(function (p) { return p === null ? 'address' : [p.lat, p.lon, p.swapped]; })"
                       "(pointText(%1))")
            .arg(JavaScriptStringLiteral(text)));
    if (!isPoint) {
        QCOMPARE(read.toString(), QStringLiteral("address"));
        return;
    }
    const QVariantList point = read.toList();
    QCOMPARE(point.size(), 3);
    // A tolerance of 1e-9 absorbs rounding from the degree, minute and second arithmetic, which
    // rarely gives the exact literal.
    QVERIFY2(std::abs(point[0].toDouble() - lat) < 1e-9, qPrintable(point[0].toString()));
    QVERIFY2(std::abs(point[1].toDouble() - lon) < 1e-9, qPrintable(point[1].toString()));
    QCOMPARE(point[2].toBool(), swapped);
}

void TestMapPicking::typedPointMovesTheMarker_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("position"); // afterwards
    // Only an accepted point with a known address reaches the window as SetAddress; points at sea
    // or refused points send none.
    QTest::addColumn<QString>("address");  // handed to the window; none: ""
    QTest::addColumn<QString>("notice");
    QTest::newRow("decimal") << "35.689634, 139.692101"
                             << "(35.689634, 139.692101)"
                             << "東京都新宿区西新宿二丁目"
                             << "";
    QTest::newRow("degrees, minutes, seconds") << "35°48'34.0416\"N 139°5'48.4512\"E"
                                               << "(35.809456, 139.096792)"
                                               << "東京都西多摩郡奥多摩町氷川"
                                               << "";
    // The reverse geocoder finds nothing here, yet the marker still moves.
    QTest::newRow("at sea: the marker moves, no address") << "35.5 139.85"
                                                          << "(35.5, 139.85)"
                                                          << "" << NotFound;
    // The range bounds are inclusive: both corners are accepted.
    QTest::newRow("corner of the range") << "20, 122"
                                         << "(20, 122)"
                                         << "" << NotFound;
    QTest::newRow("opposite corner") << "46 154"
                                     << "(46, 154)"
                                     << "" << NotFound;
    QTest::newRow("just south of the range") << "19.999999, 139" << StartPosition << "" << OutsideJapan;
    QTest::newRow("just east of the range") << "35, 154.000001" << StartPosition << "" << OutsideJapan;
    QTest::newRow("London") << "51.5074, -0.1278" << StartPosition << "" << OutsideJapan;
    QTest::newRow("longitude first: read swapped, and said so") << "139.692101, 35.689634"
                                                                << "(35.689634, 139.692101)"
                                                                << "東京都新宿区西新宿二丁目" << ReadSwapped;
    QTest::newRow("swapped and still outside") << "151.2093, -33.8688" << StartPosition << "" << OutsideJapan;
    QTest::newRow("a map link") << "https://maps.gsi.go.jp/#16/35.689634/139.692101/&base=std"
                                << "(35.689634, 139.692101)"
                                << "東京都新宿区西新宿二丁目"
                                << "";
}

void TestMapPicking::typedPointMovesTheMarker()
{
    QFETCH(QString, text);
    QFETCH(QString, position);
    QFETCH(QString, address);
    QFETCH(QString, notice);
    // A row expects a move exactly when its position differs from the start.
    const bool moves = position != StartPosition;
    Search(text);
    if (moves) {
        QTRY_VERIFY(!FPage->HostCalls.isEmpty());
        // The first host call carries the position without blanks: "(35.689634, 139.692101)"
        // becomes "tarvek:SetLatLon(35.689634,139.692101)". The marker check that follows adds
        // (12, 41) to the icon's top-left corner to reach its tip, and expects the view's centre.
        QCOMPARE(FPage->HostCalls.first(), QByteArray("tarvek:SetLatLon") + position.toLatin1().replace(' ', ""));
        // The map centres on the new point.
        QCOMPARE(Js(QStringLiteral("(function () { var r = document.querySelector('.leaflet-marker-icon')"
                                   ".getBoundingClientRect(); return [r.left + 12, r.top + 41]; })()"))
                     .toList(),
                 (QVariantList{200, 134}));
    }
    if (!address.isEmpty()) {
        // SetLatLon is followed by SetAddress; the address arrives percent-encoded and is compared
        // after decoding.
        QTRY_COMPARE(FPage->HostCalls.size(), 2);
        QCOMPARE(QUrl::fromPercentEncoding(FPage->HostCalls.last()),
                 QStringLiteral("tarvek:SetAddress(\"%1\")").arg(address));
        // Of the rows with an address, only the swapped row shows a notice.
        QCOMPARE(Notices(), notice.isEmpty() ? QStringList() : QStringList{notice});
    } else {
        // Without an address the notice is the only sign; the 300 ms wait then shows that no late
        // host call follows.
        QTRY_COMPARE(Notices(), QStringList{notice});
        QTest::qWait(300);
        QCOMPARE(FPage->HostCalls.size(), moves ? 1 : 0);
    }
    QCOMPARE(Position(), position);
    // Coordinates are never sent to the address search, and a refused point to no service.
    QCOMPARE(FServer->Events(QStringLiteral("request"), SearchHost).size(), 0);
    QCOMPARE(FServer->Events(QStringLiteral("request"), ReverseHost).size(), moves ? 1 : 0);
}

void TestMapPicking::typedPointKeepsALaterMarkerMove()
{
    Search(QStringLiteral("35, 135")); // its address comes only after 2.5 s
    // The first host call is the typed point's SetLatLon.
    QTRY_COMPARE(FPage->HostCalls.size(), 1);
    // Waits until the server has the reverse request, so the click below lands while its answer is
    // still pending.
    QTRY_COMPARE(FServer->Events(QStringLiteral("request"), ReverseHost).size(), 1);
    // A click on the map moves the marker, which is the second host call.
    QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, QPoint(80, 200));
    QTRY_COMPARE(FPage->HostCalls.size(), 2);
    // Waits up to 5 s for the server to answer the delayed request; the 300 ms wait that follows
    // lets the page handle that answer.
    QTRY_COMPARE_WITH_TIMEOUT(FServer->Events(QStringLiteral("answered"), ReverseHost).size(), 1, 5000);
    QTest::qWait(300);
    // The address of the typed point does not land in the box of a point elsewhere.
    QCOMPARE(FPage->HostCalls.size(), 2);
    // The answer was dropped: no SetAddress came after the click's SetLatLon.
    QVERIFY(FPage->HostCalls.last().startsWith("tarvek:SetLatLon("));
}

void TestMapPicking::ambiguousSearchOffersItsPlaces()
{
    // A search for this name returns several features; the list then shows two.
    Search(QStringLiteral("府中市"));
    // The same place twice is offered once; a feature without a point not at all.
    QTRY_COMPARE(Texts(QStringLiteral(".candidates .pick-option")),
                 (QStringList{QStringLiteral("東京都府中市"), QStringLiteral("広島県府中市")}));
    QCOMPARE(Texts(QStringLiteral(".candidates-title")), QStringList{QStringLiteral("候補から選んでください")});
    // The "more" line appears only when entries are held back, and with two entries none are.
    QCOMPARE(Texts(QStringLiteral(".candidates-more")), QStringList());
    // The list has the keyboard, and asks the window to give the map the keyboard; its first
    // entry is marked; nothing has moved yet.
    QCOMPARE(FocusedClass(), QStringLiteral("pick-list"));
    QCOMPARE(Texts(QStringLiteral(".candidates .pick-option.active")), QStringList{QStringLiteral("東京都府中市")});
    QCOMPARE(Position(), StartPosition);
    // FocusMap is the only host call: opening the list neither moves the marker nor sets an
    // address.
    QTRY_COMPARE(FPage->HostCalls, QList<QByteArray>{QByteArray("tarvek:FocusMap()")});
    // The whole list lies inside the map.
    const QRect list = Box(QStringLiteral(".candidates"));
    // The list's bounding box must fit inside the 400 by 268 view; on failure the box is printed.
    QVERIFY2(
        QRect(QPoint(0, 0), BrowserArea).contains(list),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(list.x()).arg(list.y()).arg(list.width()).arg(list.height())));
    QTest::qWait(500); // tiles fade in
    SaveScreenshot(QStringLiteral("mappage-candidates.png"));
}

void TestMapPicking::candidateListIsWorkedByKeysAndMouse_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("click"); // "option N", "map" or ""
    QTest::addColumn<QString>("position");
    // The two candidates' points as Position() writes them; the expected host calls are derived
    // from them below.
    const QString tokyoFuchu = QStringLiteral("(35.668889, 139.4775)");
    const QString hiroshimaFuchu = QStringLiteral("(34.568333, 133.236667)");
    QTest::newRow("Enter takes the marked first") << "Enter"
                                                  << "" << tokyoFuchu;
    // Rows check that Down and Up stop at the ends instead of wrapping, that Space picks like
    // Enter, and that Escape closes the list without a move.
    QTest::newRow("Down, Enter") << "Down,Enter"
                                 << "" << hiroshimaFuchu;
    QTest::newRow("Down stops at the end") << "Down,Down,Down,Space"
                                           << "" << hiroshimaFuchu;
    QTest::newRow("End, Up, Home, Down") << "End,Up,Home,Down,Enter"
                                         << "" << hiroshimaFuchu;
    QTest::newRow("Up stops at the start") << "Up,Up,Enter"
                                           << "" << tokyoFuchu;
    QTest::newRow("Escape: nothing moves") << "Down,Escape"
                                           << "" << StartPosition;
    QTest::newRow("click on an entry") << ""
                                       << "option 1" << hiroshimaFuchu;
    QTest::newRow("click beside the list: nothing moves") << ""
                                                          << "map" << StartPosition;
}

void TestMapPicking::candidateListIsWorkedByKeysAndMouse()
{
    QFETCH(QString, keys);
    QFETCH(QString, click);
    QFETCH(QString, position);
    Search(QStringLiteral("府中市"));
    // Waits for the list before pressing keys.
    QTRY_COMPARE(Texts(QStringLiteral(".candidates .pick-option")).size(), 2);
    // Waiting for FocusMap first keeps it the first entry of the calls compared at the end.
    QTRY_COMPARE(FPage->HostCalls.size(), 1); // the window is asked to give the map the keyboard
    Press(keys);
    if (click == QLatin1String("map")) {
        // (60, 230) lies outside the list.
        QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, QPoint(60, 230));
    } else if (!click.isEmpty()) {
        // "option N" is 0-based while CSS nth-child is 1-based: "option 1" selects nth-child(2),
        // the second entry.
        const QRect option = Box(
            QStringLiteral(".candidates .pick-option:nth-child(%1)").arg(click.section(u' ', 1).toInt() + 1));
        QVERIFY(!option.isEmpty());
        QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, option.center());
    }
    // In every row the list closes, whether an entry was picked or not.
    QTRY_COMPARE(Texts(QStringLiteral(".candidates")), QStringList());
    QCOMPARE(Position(), position);
    QTest::qWait(200);
    // A chosen place goes to the box by its whole name: the box names the marker's point.
    QList<QByteArray> calls{QByteArray("tarvek:FocusMap()")};
    if (position != StartPosition) {
        calls.append(QByteArray("tarvek:SetLatLon") + position.toLatin1().replace(' ', ""));
        // The name is chosen by the position the row expects.
        const QString name = position == u"(35.668889, 139.4775)" ? QStringLiteral("東京都府中市")
                                                                  : QStringLiteral("広島県府中市");
        // Unlike typedPointMovesTheMarker, this compares the raw percent-encoded call, with the
        // quotes encoded as well.
        calls.append("tarvek:SetAddress(" + QUrl::toPercentEncoding(u'"' + name + u'"') + ')');
    }
    QCOMPARE(FPage->HostCalls, calls);
}

void TestMapPicking::longCandidateListShowsTheFirstTen()
{
    // This search yields twelve results; only the first ten are listed.
    Search(QStringLiteral("本町一丁目"));
    QTRY_COMPARE(Texts(QStringLiteral(".candidates .pick-option")).size(), 10);
    const QStringList shown = Texts(QStringLiteral(".candidates .pick-option"));
    QCOMPARE(shown.first(), QStringLiteral("北海道札幌市中央区本町一丁目"));
    QCOMPARE(shown.last(), QStringLiteral("福岡県福岡市博多区本町一丁目"));
    // The "more" line counts the two entries that are not shown.
    QCOMPARE(Texts(QStringLiteral(".candidates-more")),
             QStringList{QStringLiteral("ほか 2 件：住所を詳しく入力してください")});
    const QRect panel = Box(QStringLiteral(".candidates"));
    QVERIFY(QRect(QPoint(0, 0), BrowserArea).contains(panel));
    // The last entry is reached by keyboard and scrolled into view.
    Press(QStringLiteral("End"));
    const QRect last = Box(QStringLiteral(".candidates .pick-option.active"));
    // After End, the marked last entry lies inside the panel, so the list scrolled to it.
    QVERIFY(panel.contains(last));
    QTest::qWait(500);
    SaveScreenshot(QStringLiteral("mappage-candidates-ten.png"));
    Press(QStringLiteral("Enter"));
    // Enter picks the last of the ten entries, and the marker moves to its point.
    QTRY_COMPARE(Position(), QStringLiteral("(33.595, 130.4017)"));
    // A new search closes a list still open.
    Search(QStringLiteral("府中市"));
    QTRY_COMPARE(Texts(QStringLiteral(".candidates .pick-option")).size(), 2);
    Search(QStringLiteral("大阪"));
    // Checked without waiting: the second search removes the open list at once, before its own
    // answer comes back.
    QCOMPARE(Texts(QStringLiteral(".candidates")), QStringList());
    QTRY_COMPARE(Position(), QStringLiteral("(34.686316, 135.519711)"));
}

void TestMapPicking::layerMenuIsWorkedByMouse()
{
    // Centre of the layer button in view coordinates, taken while the menu is closed.
    const QPoint button = Box(QStringLiteral(".layer-button")).center();
    const auto click = [this](QPoint at) { QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, at); };
    click(button);
    // The menu lists the layers in LayerNames order.
    QTRY_COMPARE(Texts(QStringLiteral(".layer-control .pick-option")), LayerNames);
    // A click on the map beside the open menu only closes it.
    click(QPoint(100, 200));
    QTRY_COMPARE(Texts(QStringLiteral(".layer-control .pick-list")), QStringList());
    // The button opens and closes the menu.
    click(button);
    QTRY_COMPARE(Texts(QStringLiteral(".layer-control .pick-option")).size(), 3);
    click(button);
    QTRY_COMPARE(Texts(QStringLiteral(".layer-control .pick-list")), QStringList());
    click(button);
    QTRY_COMPARE(Texts(QStringLiteral(".layer-control .pick-option")).size(), 3);
    // The third option is the photo layer, index 2.
    click(Box(QStringLiteral(".layer-control .pick-option:nth-child(3)")).center());
    QTRY_COMPARE(Texts(QStringLiteral(".layer-button")), QStringList{LayerNames[2]});
    QCOMPARE(Texts(QStringLiteral(".layer-control .pick-list")), QStringList());
    QTest::qWait(300);
    // No click reached the map: the marker stayed.
    QCOMPARE(Position(), StartPosition);
    // Choosing a layer sends a single SetMapLayer call, with its id quoted and percent-encoded.
    QCOMPARE(FPage->HostCalls, QList<QByteArray>{QByteArray("tarvek:SetMapLayer(%22seamlessphoto%22)")});
}

void TestMapPicking::layerControlIsReachedAndWorkedByKeys_data()
{
    QTest::addColumn<QString>("keys");  // once the control's button has the keyboard
    QTest::addColumn<int>("layer");     // shown afterwards
    // The expected tiles use zoom 16, PNG for pale and JPEG for the photo layer; rows that keep
    // layer 0 leave this empty and expect no new tiles.
    QTest::addColumn<QString>("tiles"); // the form of the tile paths asked for afterwards
    QTest::newRow("淡色地図 by Down, Down, Enter") << "Down,Down,Enter" << 1 << "^/xyz/pale/16/\\d+/\\d+\\.png$";
    QTest::newRow("写真 by Enter, End, Space") << "Enter,End,Space" << 2 << "^/xyz/seamlessphoto/16/\\d+/\\d+\\.jpg$";
    QTest::newRow("Escape keeps 標準地図") << "Space,Down,Escape" << 0 << "";
    QTest::newRow("Tab closes the list") << "Down,Down,Tab" << 0 << "";
}

void TestMapPicking::layerControlIsReachedAndWorkedByKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, layer);
    QFETCH(QString, tiles);
    // The first layer's tiles must finish loading before counting, or their late requests would be
    // counted as the new layer's.
    QTRY_VERIFY_WITH_TIMEOUT(TilesLoaded(), 10000);
    const qsizetype before = TilePaths().size();
    QCOMPARE(Texts(QStringLiteral(".layer-button")), QStringList{LayerNames[0]});
    QCOMPARE(Js(QStringLiteral("document.querySelector('.layer-button').title")).toString(),
             QStringLiteral("地図の種類"));

    // Tab from the map reaches the control, as it does every other control of the map.
    QTest::mouseClick(FView->focusProxy(), Qt::LeftButton, {}, QPoint(200, 250));
    QTRY_COMPARE(FocusedClass().contains(QLatin1String("leaflet-container")), true);
    // At most eight Tabs, stopping as soon as the layer button has focus.
    for (int tab = 0; tab < 8 && FocusedClass() != QLatin1String("layer-button"); ++tab)
        Press(QStringLiteral("Tab"));
    QCOMPARE(FocusedClass(), QStringLiteral("layer-button"));
    // value(0) gives an empty array when there was no call, so the startsWith check below fails
    // instead of crashing.
    const QByteArray clickCall = FPage->HostCalls.value(0);

    Press(keys);
    QTRY_COMPARE(Texts(QStringLiteral(".layer-control .pick-list")), QStringList());
    QCOMPARE(Texts(QStringLiteral(".layer-button")), QStringList{LayerNames[layer]});
    // Every call after the click's SetLatLon comes from the layer control.
    const QList<QByteArray> layerCalls = FPage->HostCalls.mid(1);
    if (layer == 0) {
        QCOMPARE(layerCalls, QList<QByteArray>());
        // Keeping the standard layer asks for no tiles at all.
        QCOMPARE(TilePaths().size(), before);
    } else {
        static const char* Ids[] = {"std", "pale", "seamlessphoto"};
        QCOMPARE(layerCalls, QList<QByteArray>{QByteArray("tarvek:SetMapLayer(%22") + Ids[layer] + "%22)"});
        // The tiles of the new layer, for the same place and zoom; the old layer's are gone.
        QTRY_VERIFY_WITH_TIMEOUT(TilesLoaded(), 10000);
        // Only requests made after the layer change must match the new layer's path form.
        const QStringList asked = TilePaths().mid(before);
        QVERIFY(!asked.isEmpty());
        const QRegularExpression form(tiles);
        for (const QString& path : asked)
            QVERIFY2(form.match(path).hasMatch(), qPrintable(path));
    }
    // The button has the keyboard again, unless Tab moved it on.
    if (!keys.endsWith(QLatin1String("Tab")))
        QCOMPARE(FocusedClass(), QStringLiteral("layer-button"));
    // The click's call was SetLatLon, which shows it reached the map.
    QVERIFY(clickCall.startsWith("tarvek:SetLatLon("));

    QTest::qWait(400); // tiles fade in
    // Checks the pixels as well as the DOM: the grabbed view must show the chosen layer's colours.
    QCOMPARE(ShownLayer(FView->grab().toImage()), layer);
    if (!keys.endsWith(QLatin1String("Tab")))
        SaveScreenshot(QStringLiteral("mappage-layer-%1.png").arg(layer));
}

void TestMapPicking::pageOpensWithTheGivenLayer_data()
{
    QTest::addColumn<QString>("layer"); // in the page's address
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("tileFolder");
    QTest::newRow("pale") << "pale" << 1 << "/xyz/pale/";
    QTest::newRow("seamlessphoto") << "seamlessphoto" << 2 << "/xyz/seamlessphoto/";
    // An unknown name falls back to the standard map; layer names are matched case-sensitively, as
    // the PALE row shows.
    QTest::newRow("unknown: the standard map") << "satellite" << 0 << "/xyz/std/";
    QTest::newRow("upper case is another name") << "PALE" << 0 << "/xyz/std/";
}

void TestMapPicking::pageOpensWithTheGivenLayer()
{
    QFETCH(QString, layer);
    QFETCH(int, shown);
    QFETCH(QString, tileFolder);
    // Waits for the first page's tiles, so that mid(before) below holds only the second page's
    // requests.
    QTRY_VERIFY_WITH_TIMEOUT(TilesLoaded(), 10000);
    const qsizetype before = TilePaths().size();
    // Loads the map page again, now with the layer in its address.
    QVERIFY(LoadPage(MapPageUrl(layer)));
    QCOMPARE(Texts(QStringLiteral(".layer-button")), QStringList{LayerNames[shown]});
    QTRY_VERIFY_WITH_TIMEOUT(TilesLoaded(), 10000);
    const QStringList asked = TilePaths().mid(before);
    QVERIFY(!asked.isEmpty());
    for (const QString& path : asked)
        QVERIFY2(path.startsWith(tileFolder), qPrintable(path));
    QTest::qWait(400); // tiles fade in
    // The grabbed view must show the given layer's colours.
    QCOMPARE(ShownLayer(FView->grab().toImage()), shown);
    // Opening with a layer is no choice of the user's: the window is not told.
    QCOMPARE(FPage->HostCalls, QList<QByteArray>());
}

int main(int argc, char** argv)
{
    // Runs before QApplication is constructed, like the two scheme registrations: Qt WebEngine
    // accepts custom URL schemes only before the application object exists, and initTestCase
    // installs their handlers later.
    PrepareWebEngineEnvironment();
    RegisterMapPageScheme();
    RegisterScriptGateUrlScheme(HostCallScheme);
    QApplication application(argc, argv);
    TestMapPicking test;
    // QTest runs every private slot in declaration order, each _data function feeding the test of
    // the same name.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MapPicking.moc"
