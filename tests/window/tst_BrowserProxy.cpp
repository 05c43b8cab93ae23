#include "FakeProxy.h"
#include "app/BrowserProxy.h"
#include "app/GoogleMapsUnit.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// The window's browser leaves the machine the way the J-SHIS request does: with a proxy in
// the environment, the map page's requests for the GSI tiles ask that proxy for a tunnel.
// (The proxy opens tunnels to 127.0.0.1 only, so nothing reaches the real service.)
class TestBrowserProxy : public QObject {
    Q_OBJECT
private:
    bool TunnelAskedFor(const QString& target)
    {
        const QJsonArray tunnels = FProxy.Tunnels();
        return std::any_of(tunnels.begin(), tunnels.end(), [&target](const QJsonValue& tunnel) {
            return tunnel[QStringLiteral("target")].toString() == target;
        });
    }

    TFakeProxy FProxy;
    QTemporaryDir FWork;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(FProxy.Start(), qPrintable(FProxy.Error()));
        QVERIFY(QDir::setCurrent(FWork.path()));
    }

    void mapTilesAskTheSystemsProxy()
    {
        qputenv("https_proxy", FProxy.Url().toUtf8());
        // As at start-up, now that the environment names a proxy; the browser has not
        // started its network yet.
        UseSystemProxyInBrowser();
        qunsetenv("https_proxy");

        TGoogleMapsForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(TunnelAskedFor(QStringLiteral("cyberjapandata.gsi.go.jp:443")), 20000);
    }
};

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestBrowserProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_BrowserProxy.moc"
