#include "CommaLocale.h"
#include "FakeJshis.h"
#include "PageScript.h"
#include "WindowTesting.h"
#include "app/GoogleMapsUnit.h"
#include "app/MapPageScheme.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"
#include "core/system/AppState.h"

#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <clocale>
#include <memory>

// The window of a user whose locale writes "," as decimal point: the page's point, the grid,
// the J-SHIS query and the copy line keep ".".
class TestWindowCommaLocale : public QObject {
    Q_OBJECT
private:
    TFakeJshis FJshis;
    QTemporaryDir FWork;
    std::unique_ptr<TGoogleMapsForm> FForm;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral(","));
        QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
        QVERIFY2(FJshis.Start(), qPrintable(FJshis.Error()));
        qputenv("SONDRAVA_JSHIS_URL", FJshis.BaseUrl().toUtf8());
        qputenv("SONDRAVA_CA_FILE", FJshis.CertificateFile().toUtf8());
        QVERIFY(QDir::setCurrent(FWork.path()));
    }
    void cleanup() { FForm.reset(); }

    void pagePointToCopyLine()
    {
        FForm = std::make_unique<TGoogleMapsForm>();
        auto* browser = FForm->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
        TPageLoadWatch mapPage(browser, MapPageUrl());
        FForm->show();
        QVERIFY(mapPage.Wait());
        // The marker's first place, as the polling takes it from the page.
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("35.681236"), 10000);
        QCOMPARE(FForm->Cell(1, 1), QStringLiteral(" 139.767125"));
        // A point the page hands over by its call: written in single precision, with ".".
        RunInPage(browser->page(), QStringLiteral("location.href = 'tarvek:SetLatLon(35.6895,139.6917)'"));
        QTRY_COMPARE(FForm->Cell(1, 0), QStringLiteral("35.6894989013672"));
        QCOMPARE(FForm->Cell(1, 1), QStringLiteral("139.691696166992"));
        // Stop the polling from moving the point back before the lookup reads it.
        RunInPage(
            browser->page(),
            QStringLiteral("window.getPosAfter = function () { return '(35.6894989013672, 139.691696166992)'; }"));

        QVERIFY(FJshis.SetScenario(QStringLiteral("arv")));
        // The point's address, as the page hands it over after a typed point.
        FForm->SetAddress(QStringLiteral("東京都新宿区西新宿二丁目"));
        QVERIFY(ClickButton(FForm.get(), "SpeedButton2"));
        const QJsonArray requests = FJshis.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(
            requests[0].toObject()[QStringLiteral("target")].toString(),
            QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position=139.691696166992,35.6894989013672&epsg=4326"));
        QCOMPARE(FForm->Cell(1, 6), QStringLiteral("1.29"));

        QVERIFY(ClickButton(FForm.get(), "SpeedButton5"));
        const QString line = QGuiApplication::clipboard()->text();
        QVERIFY2(line.startsWith(QStringLiteral("緯度=35.6894989013672,経度=")), qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral(
                     ",エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=新宿区,地盤増幅率=1.29")),
                 qPrintable(line));
        QCOMPARE(line.split(u',').size(), 7);
        QCOMPARE(ClipboardOfTheDesktop(), line);
        QCOMPARE(ReadErrorLog(FWork.path()), QString());

        const QString screenshot = QCoreApplication::applicationDirPath() + QStringLiteral("/window-comma-locale.png");
        QVERIFY(FForm->grab().save(screenshot));
        qInfo("screenshot: %s", qPrintable(screenshot));
    }
};

int main(int argc, char** argv)
{
    // The test's environment names the locale (LC_ALL), as a user's session does: Qt takes
    // its own locale from it before main. The C library's needs the built locale's folder
    // before the application object sets it.
    TCommaLocale commaLocale;
    if (!commaLocale.Build()) {
        qCritical("%s", qPrintable(commaLocale.Error()));
        return 1;
    }
    const QProcessEnvironment environment = commaLocale.Environment(QProcessEnvironment());
    for (const QString& name : environment.keys())
        qputenv(qPrintable(name), environment.value(name).toLocal8Bit());
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindowCommaLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowCommaLocale.moc"
