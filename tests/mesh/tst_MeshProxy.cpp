#include "ErrorLogEntries.h"
#include "FakeJshis.h"
#include "FakeProxy.h"
#include "core/jshis/MeshInfo.h"
#include "core/system/AppState.h"

#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The J-SHIS request behind a proxy: a local CONNECT proxy between the client and the
// local J-SHIS stand-in, chosen by the environment as the user's system would.
class TestMeshProxy : public QObject {
    Q_OBJECT
private:
    static void ClearProxyEnvironment()
    {
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy", "HTTP_PROXY",
                                 "no_proxy", "NO_PROXY"})
            qunsetenv(name);
    }

    QString ServerTarget() const { return QStringLiteral("127.0.0.1:%1").arg(FServer.Port()); }

    // The statuses of the tunnels the proxy was asked for, each checked to lead to the server.
    QList<int> TunnelStatuses(const QString& target)
    {
        QList<int> statuses;
        for (const QJsonValue tunnel : FProxy.Tunnels()) {
            if (tunnel[QStringLiteral("target")].toString() != target)
                return {-1};
            statuses << tunnel[QStringLiteral("status")].toInt();
        }
        return statuses;
    }

    TFakeJshis FServer;
    TFakeProxy FProxy;
    QTemporaryDir FLogDirectory;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(FServer.Start(), qPrintable(FServer.Error()));
        QVERIFY2(FProxy.Start(), qPrintable(FProxy.Error()));
        QVERIFY(FLogDirectory.isValid());
        AppDirectory = FLogDirectory.path();
    }

    void init()
    {
        QFile::remove(FLogDirectory.filePath(QStringLiteral("HelperError.log")));
        ClearProxyEnvironment();
        qputenv("SONDRAVA_JSHIS_URL", FServer.BaseUrl().toUtf8());
        qputenv("SONDRAVA_CA_FILE", FServer.CertificateFile().toUtf8());
        QVERIFY(FServer.SetScenario(QStringLiteral("arv")));
        QVERIFY(FProxy.Open());
    }

    void cleanupTestCase() { ClearProxyEnvironment(); }

    void throughTheProxy_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("userInfo");    // in the proxy address; the proxy then demands it
        QTest::addColumn<QString>("credentials"); // what the proxy must receive
        QTest::addColumn<bool>("withScheme");
        QTest::newRow("https_proxy") << "https_proxy"
                                     << ""
                                     << "" << true;
        QTest::newRow("HTTPS_PROXY") << "HTTPS_PROXY"
                                     << ""
                                     << "" << true;
        QTest::newRow("all_proxy") << "all_proxy"
                                   << ""
                                   << "" << true;
        QTest::newRow("address without scheme") << "https_proxy"
                                                << ""
                                                << "" << false;
        QTest::newRow("credentials") << "https_proxy"
                                     << "someone:s3cret"
                                     << "someone:s3cret" << true;
        QTest::newRow("percent-encoded credentials") << "https_proxy"
                                                     << "some%40one:s3c%3Aret%25"
                                                     << "some@one:s3c:ret%" << true;
    }

    void throughTheProxy()
    {
        QFETCH(QString, variable);
        QFETCH(QString, userInfo);
        QFETCH(QString, credentials);
        QFETCH(bool, withScheme);
        if (!credentials.isEmpty())
            QVERIFY(FProxy.RequireCredentials(credentials));
        QString address = FProxy.Url(userInfo);
        if (!withScheme)
            address.remove(QStringLiteral("http://"));
        qputenv(variable.toLatin1().constData(), address.toUtf8());

        QCOMPARE(GetMeshInfo(35, 135, 3), QStringLiteral("1.29"));
        QCOMPARE(TunnelStatuses(ServerTarget()), QList<int>{200});
        QCOMPARE(FProxy.Tunnels()[0][QStringLiteral("credentials")].toString(), credentials);
        QCOMPARE(FServer.Requests().size(), 1);
        QCOMPARE(ErrorLogEntries(AppDirectory), QStringList());
    }

    void direct_data()
    {
        QTest::addColumn<QStringList>("environment"); // "name=value"; %1 stands for the proxy
        QTest::newRow("no proxy set") << QStringList();
        QTest::newRow("no_proxy names the host") << QStringList{"https_proxy=%1", "no_proxy=example.test,127.0.0.1"};
        QTest::newRow("NO_PROXY star") << QStringList{"HTTPS_PROXY=%1", "NO_PROXY=*"};
        QTest::newRow("no_proxy range") << QStringList{"all_proxy=%1", "no_proxy=127.0.0.0/8"};
        QTest::newRow("http_proxy is not for https") << QStringList{"http_proxy=%1", "HTTP_PROXY=%1"};
    }

    void direct()
    {
        QFETCH(QStringList, environment);
        for (const QString& assignment : environment)
            qputenv(assignment.section(u'=', 0, 0).toLatin1().constData(),
                    assignment.section(u'=', 1).arg(FProxy.Url()).toUtf8());
        QCOMPARE(GetMeshInfo(35, 135, 3), QStringLiteral("1.29"));
        QCOMPARE(FProxy.Tunnels().size(), 0);
        QCOMPARE(FServer.Requests().size(), 1);
    }

    void proxyFails_data()
    {
        QTest::addColumn<QString>("mode");    // refuse, auth or down
        QTest::addColumn<QString>("proxy");   // %1: the fake proxy's port; every address holds credentials
        QTest::addColumn<QString>("message"); // the whole log entry's message
        QTest::addColumn<QList<int>>("tunnels");
        const QString shown = QStringLiteral("http://127.0.0.1:%1").arg(QUrl(FProxy.Url()).port());
        QTest::newRow("refuses the tunnel")
            << "refuse"
            << "http://someone:s3cret@127.0.0.1:%1"
            << "through proxy " + shown + ": the proxy refused the tunnel: HTTP/1.1 403 Forbidden" << QList<int>{403};
        QTest::newRow("wants other credentials")
            << "auth"
            << "http://someone:s3cret@127.0.0.1:%1"
            << "through proxy " + shown + ": the proxy refused the tunnel: HTTP/1.1 407 Proxy Authentication Required"
            << QList<int>{407};
        QTest::newRow("nothing listening") << "down"
                                           << "http://someone:s3cret@127.0.0.1:1"
                                           << "through proxy http://127\\.0\\.0\\.1:1: .*connect.*" << QList<int>{};
        QTest::newRow("address not usable") << "refuse"
                                            << "http://someone:s3cret@127.0.0.1:%1/path"
                                            << "the proxy address in https_proxy is not usable" << QList<int>{};
    }

    void proxyFails()
    {
        QFETCH(QString, mode);
        QFETCH(QString, proxy);
        QFETCH(QString, message);
        QFETCH(QList<int>, tunnels);
        if (mode == u"refuse")
            QVERIFY(FProxy.Refuse());
        if (mode == u"auth")
            QVERIFY(FProxy.RequireCredentials(QStringLiteral("someone:other")));
        qputenv("https_proxy",
                QString(proxy).replace(QStringLiteral("%1"), QString::number(QUrl(FProxy.Url()).port())).toUtf8());

        QCOMPARE(GetMeshInfo(35, 135, 3), QStringLiteral("error"));
        QCOMPARE(TunnelStatuses(ServerTarget()), tunnels);
        QCOMPARE(FServer.Requests().size(), 0);
        const QStringList entries = ErrorLogEntries(AppDirectory);
        QCOMPARE(entries.size(), 1);
        const QRegularExpression expected(QStringLiteral("^GetMeshInfo:") + message + u'$');
        QVERIFY2(expected.match(entries[0]).hasMatch(), qPrintable(entries[0]));
        QVERIFY2(!entries[0].contains(QStringLiteral("someone")) && !entries[0].contains(QStringLiteral("s3cret")),
                 qPrintable(entries[0]));
    }

    // The tunnel carries TLS end to end: the server's certificate and name are checked as
    // without a proxy, and the proxy cannot answer in the server's name.
    void serverVerifiedThroughTheTunnel_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("trustServer");
        QTest::addColumn<QString>("messagePattern");
        QTest::newRow("certificate not trusted") << FServer.BaseUrl() << false << "certificate";
        QTest::newRow("host name not in certificate")
            << QStringLiteral("https://localhost:%1").arg(FServer.Port()) << true << "host name";
    }

    void serverVerifiedThroughTheTunnel()
    {
        QFETCH(QString, server);
        QFETCH(bool, trustServer);
        QFETCH(QString, messagePattern);
        qputenv("SONDRAVA_JSHIS_URL", server.toUtf8());
        if (!trustServer)
            qunsetenv("SONDRAVA_CA_FILE");
        qputenv("https_proxy", FProxy.Url().toUtf8());

        QCOMPARE(GetMeshInfo(35, 135, 3), QStringLiteral("error"));
        QCOMPARE(TunnelStatuses(QUrl(server).authority()), QList<int>{200});
        QCOMPARE(FServer.Requests().size(), 0);
        const QStringList entries = ErrorLogEntries(AppDirectory);
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries[0].startsWith(QStringLiteral("GetMeshInfo:through proxy ") + FProxy.Url() + u':'),
                 qPrintable(entries[0]));
        QVERIFY2(entries[0].contains(QRegularExpression(messagePattern, QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(entries[0]));
    }

    // The headless tool as a user runs it, with the proxy in its environment.
    void lookupToolUsesTheProxy()
    {
        QVERIFY(FProxy.RequireCredentials(QStringLiteral("someone:s3cret")));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("https_proxy"), FProxy.Url(QStringLiteral("someone:s3cret")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(FLogDirectory.path());
        process.start(QStringLiteral(SONDRAVA_LOOKUP),
                      {QStringLiteral("mesh"), QStringLiteral("35"), QStringLiteral("135")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), QByteArray("1.29\n"));
        QCOMPARE(TunnelStatuses(ServerTarget()), QList<int>{200});
        QCOMPARE(FServer.Requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMeshProxy)
#include "tst_MeshProxy.moc"
