#include "CertificateBundle.h"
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

#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

// The whole path in the real window with the real map page: search an address, fetch the
// marker's address into the box, look the point up and copy the grid. The GSI services and
// J-SHIS are local stand-ins. The first case runs in the process's first window, whose page
// must survive its first call to the window.
class TestWindowEndToEnd : public QObject {
    Q_OBJECT
private:
    void Click(const char* name) { QVERIFY(ClickButton(FForm.get(), name)); }

    QLineEdit* Edit() const { return FForm->findChild<QLineEdit*>(QStringLiteral("Edit1")); }

    QString Log() const { return ReadErrorLog(FWork.path()); }

    // sondrava-lookup point's copy line for the point, asked of the same stand-ins (GSI's
    // reverse geocoder over HTTPS, as the tool asks it).
    QString LookupCopyLine(const QString& latitude, const QString& longitude)
    {
        QProcess lookup;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SONDRAVA_GSI_REVERSE_URL"), FReverse.BaseUrl());
        environment.insert(QStringLiteral("SONDRAVA_CA_FILE"), FWork.filePath(QStringLiteral("stand-ins.pem")));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        lookup.setProcessEnvironment(environment);
        lookup.start(QStringLiteral(SONDRAVA_LOOKUP), {QStringLiteral("point"), latitude, longitude});
        if (!lookup.waitForFinished(60000) || lookup.exitCode() != 0)
            return QString::fromUtf8(lookup.readAllStandardError());
        return QString::fromUtf8(lookup.readAllStandardOutput()).chopped(1);
    }

    TFakeGsi FGsi;
    TFakeGsi FReverse; // over HTTPS, for the headless tool
    TFakeJshis FJshis;
    QTemporaryDir FWork;
    std::unique_ptr<TGoogleMapsForm> FForm;
    QWebEngineView* FBrowser = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(StartWindowStandIns(FGsi, FJshis, FWork.path()), qPrintable(FJshis.Error()));
        QVERIFY(FReverse.StartHttps());
        QVERIFY(WriteCertificateBundle({FJshis.CertificateFile(), FReverse.CertificateFile()},
                                       FWork.filePath(QStringLiteral("stand-ins.pem"))));
    }

    void init()
    {
        AppClosing = false;
        QVERIFY(FJshis.SetScenario(QStringLiteral("arv")));
        FForm = std::make_unique<TGoogleMapsForm>();
        FBrowser = FForm->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
        QCOMPARE(FBrowser->page()->profile(), TSondravaApplication::MapBrowserProfile());
        TPageLoadWatch mapPage(FBrowser, MapPageUrl());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QVERIFY(mapPage.Wait());
    }
    void cleanup() { FForm.reset(); }

    void searchLookUpAndCopy_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("latitude"); // as the page writes the point
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("line"); // after the coordinates
        // Whether sondrava-lookup point copies the same line. It names the municipality by the
        // reverse geocoder's code, the window by the address: for the island towns of the split
        // cities the window writes the town too (佐世保市宇久町), the tool the city.
        QTest::addColumn<bool>("sameInTheTool");
        QTest::newRow("a ward of Tokyo")
            << "東京都新宿区西新宿2-8-1"
            << "35.689634"
            << "139.692101"
            << "東京都新宿区西新宿二丁目"
            << "エリア名=東京都２３区,エリアコード=350,都道府県=東京都,市区町村=新宿区,地盤増幅率=1.29" << true;
        QTest::newRow("a town of a district split between areas")
            << "奥多摩町氷川"
            << "35.809456"
            << "139.096792"
            << "東京都西多摩郡奥多摩町氷川"
            << "エリア名=東京都多摩西部,エリアコード=352,都道府県=東京都,市区町村=西多摩郡奥多摩町,地盤増幅率=1.29"
            << true;
        QTest::newRow("the island part of Sasebo")
            << "宇久町平"
            << "33.26212"
            << "129.12431"
            << "長崎県佐世保市宇久町平"
            << "エリア名=長崎県五島,エリアコード=737,都道府県=長崎県,市区町村=佐世保市宇久町,地盤増幅率=1.29" << false;
    }
    void searchLookUpAndCopy()
    {
        QFETCH(QString, search);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, address);
        QFETCH(QString, line);
        QFETCH(bool, sameInTheTool);

        Edit()->setText(search);
        Click("SearchEditButton1");
        // The page reports the found point, and the polling keeps the grid on the marker.
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), latitude, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 1), u' ' + longitude, 5000);

        Click("SpeedButton1");
        QTRY_COMPARE_WITH_TIMEOUT(Edit()->text(), address, 5000);

        QVERIFY(FJshis.SetScenario(QStringLiteral("arv")));
        Click("SpeedButton2");
        const QJsonArray requests = FJshis.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].toObject()[QStringLiteral("target")].toString(),
                 QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position=%1,%2&epsg=4326")
                     .arg(NumberToText(double(TextToNumber<float>(longitude))),
                          NumberToText(double(TextToNumber<float>(latitude)))));

        Click("SpeedButton5");
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, QStringLiteral("緯度=%1,経度= %2,").arg(latitude, longitude) + line);
        QCOMPARE(Log(), QString());
        if (sameInTheTool)
            QCOMPARE(LookupCopyLine(latitude, longitude), copied);
    }

    void clickOnTheMapMovesTheGrid()
    {
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("35.681236"), 10000);
        QWidget* surface = FBrowser->focusProxy();
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(60, 200));
        QTRY_VERIFY_WITH_TIMEOUT(FForm->Cell(1, 0) != QStringLiteral("35.681236"), 5000);
        // The grid shows where the marker now stands.
        QTRY_COMPARE_WITH_TIMEOUT(
            u'(' + FForm->Cell(1, 0) + u',' + FForm->Cell(1, 1) + u')',
            RunInPage(FBrowser->page(), QStringLiteral("getMarkerPos(); getPosAfter()")).toString(), 5000);
        QVERIFY(TextToNumber<float>(FForm->Cell(1, 0)) < 35.681236f);
        QVERIFY(TextToNumber<float>(FForm->Cell(1, 1)) < 139.767125f);
    }

    void screenshotShowsTheMap()
    {
        Edit()->setText(QStringLiteral("東京都新宿区西新宿2-8-1"));
        Click("SearchEditButton1");
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("35.689634"), 10000);
        Click("SpeedButton1");
        QTRY_COMPARE_WITH_TIMEOUT(Edit()->text(), QStringLiteral("東京都新宿区西新宿二丁目"), 5000);
        Click("SpeedButton2");
        QTest::qWait(1500); // tiles from the stand-in arrive after a short delay
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/window-end-to-end.png");
        QVERIFY(FForm->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
};

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindowEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowEndToEnd.moc"
