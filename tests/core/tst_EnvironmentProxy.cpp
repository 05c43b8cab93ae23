#include "core/base/Exception.h"
#include "core/net/EnvironmentProxy.h"

#include <QTest>

namespace {

const char* const ProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                      "http_proxy",  "HTTP_PROXY",  "no_proxy",  "NO_PROXY"};

// "name=value" pairs into the environment, every other proxy variable removed.
void SetEnvironment(const QStringList& assignments)
{
    for (const char* name : ProxyVariables)
        qunsetenv(name);
    for (const QString& assignment : assignments)
        qputenv(assignment.section(u'=', 0, 0).toLatin1().constData(), assignment.section(u'=', 1).toUtf8());
}

} // namespace

class TestEnvironmentProxy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { SetEnvironment({}); }

    void proxyOfARequest_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("proxy"); // the address handed on; empty: direct
        const QString jshis = QStringLiteral("https://www.j-shis.bosai.go.jp/map/api");
        QTest::newRow("nothing set") << QStringList() << jshis << "";
        QTest::newRow("https_proxy") << QStringList{"https_proxy=http://proxy.example:3128"} << jshis
                                     << "http://proxy.example:3128";
        QTest::newRow("HTTPS_PROXY") << QStringList{"HTTPS_PROXY=http://proxy.example:3128"} << jshis
                                     << "http://proxy.example:3128";
        QTest::newRow("lower case first")
            << QStringList{"https_proxy=http://lower:1", "HTTPS_PROXY=http://upper:2"} << jshis << "http://lower:1";
        QTest::newRow("all_proxy when no https_proxy")
            << QStringList{"all_proxy=http://all:8080"} << jshis << "http://all:8080";
        QTest::newRow("https_proxy before all_proxy")
            << QStringList{"all_proxy=http://all:1", "HTTPS_PROXY=http://https:2"} << jshis << "http://https:2";
        QTest::newRow("http_proxy is not for https") << QStringList{"http_proxy=http://proxy:3128"} << jshis << "";
        QTest::newRow("empty https_proxy")
            << QStringList{"https_proxy=", "ALL_PROXY=http://all:1"} << jshis << "http://all:1";
        QTest::newRow("without scheme means http")
            << QStringList{"https_proxy=proxy.example:3128"} << jshis << "http://proxy.example:3128";
        QTest::newRow("default port") << QStringList{"https_proxy=http://proxy.example"} << jshis
                                      << "http://proxy.example:1080";
        QTest::newRow("https proxy default port")
            << QStringList{"https_proxy=https://proxy.example/"} << jshis << "https://proxy.example:443";
        QTest::newRow("socks") << QStringList{"https_proxy=socks5h://127.0.0.1:9050"} << jshis
                               << "socks5h://127.0.0.1:9050";
        QTest::newRow("credentials kept for the connection")
            << QStringList{"https_proxy=http://me:p%40ss@proxy:3128"} << jshis << "http://me:p%40ss@proxy:3128";
        QTest::newRow("IPv6 proxy") << QStringList{"https_proxy=http://[::1]:3128"} << jshis << "http://[::1]:3128";
        QTest::newRow("no_proxy covers the host")
            << QStringList{"https_proxy=http://proxy:3128", "no_proxy=www.j-shis.bosai.go.jp"} << jshis << "";
        QTest::newRow("NO_PROXY covers the domain")
            << QStringList{"https_proxy=http://proxy:3128", "NO_PROXY=bosai.go.jp"} << jshis << "";
        QTest::newRow("no_proxy elsewhere")
            << QStringList{"https_proxy=http://proxy:3128", "no_proxy=localhost,127.0.0.1"} << jshis
            << "http://proxy:3128";
        QTest::newRow("no_proxy on an unusable proxy")
            << QStringList{"https_proxy=http://[bad", "no_proxy=*"} << jshis << "";
    }

    void proxyOfARequest()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, url);
        QFETCH(QString, proxy);
        SetEnvironment(environment);
        const TProxy decided = EnvironmentProxyFor(QUrl(url));
        QCOMPARE(QString::fromUtf8(decided.Address.toEncoded()), proxy);
        QCOMPARE(decided.IsDirect(), proxy.isEmpty());
    }

    void shownWithoutCredentials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << "http://someone:s3cret@proxy:3128"
                                           << "http://proxy:3128";
        QTest::newRow("user only") << "http://someone@proxy:3128"
                                   << "http://proxy:3128";
        QTest::newRow("without scheme") << "someone:s3cret@proxy:3128"
                                        << "http://proxy:3128";
        QTest::newRow("nothing to hide") << "http://proxy:3128"
                                         << "http://proxy:3128";
    }

    void shownWithoutCredentials()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ProxyFromText(text, QStringLiteral("https_proxy")).Shown(), shown);
    }

    // No transport failure seen with the proxies this program accepts makes curl quote the
    // address (it names only host and port), so the rule is checked on the texts curl writes
    // for the address it was given.
    void failureTextWithoutCredentials_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("quoted whole") << "http://someone:s3cret@proxy:3128"
                                      << "Unsupported proxy syntax in 'http://someone:s3cret@proxy:3128'"
                                      << "Unsupported proxy syntax in 'http://proxy:3128'";
        QTest::newRow("quoted twice")
            << "socks5h://someone:s3cret@127.0.0.1:1080"
            << "socks5h://someone:s3cret@127.0.0.1:1080 / socks5h://someone:s3cret@127.0.0.1:1080"
            << "socks5h://127.0.0.1:1080 / socks5h://127.0.0.1:1080";
        QTest::newRow("encoded password") << "http://someone:p%40ss@proxy:3128"
                                          << "Unsupported proxy scheme for 'http://someone:p%40ss@proxy:3128'"
                                          << "Unsupported proxy scheme for 'http://proxy:3128'";
        QTest::newRow("host and port only") << "http://someone:s3cret@proxy:3128"
                                            << "Could not resolve proxy: proxy"
                                            << "Could not resolve proxy: proxy";
    }

    void failureTextWithoutCredentials()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, text);
        QFETCH(QString, hidden);
        QCOMPARE(ProxyFromText(proxy, QStringLiteral("https_proxy")).Hidden(text), hidden);
        QCOMPARE(TProxy().Hidden(text), text);
    }

    void unusableAddressNeverRepeated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown scheme") << "ftp://someone:s3cret@proxy:21";
        QTest::newRow("no host") << "http://someone:s3cret@:3128";
        QTest::newRow("broken IPv6") << "http://someone:s3cret@[::1:3128";
        QTest::newRow("a path") << "http://someone:s3cret@proxy:3128/path";
        QTest::newRow("bad port") << "http://someone:s3cret@proxy:port";
        QTest::newRow("at sign in the password not encoded") << "http://someone:s3c@ret@proxy:3128";
    }

    void unusableAddressNeverRepeated()
    {
        QFETCH(QString, text);
        SetEnvironment({QStringLiteral("HTTPS_PROXY=") + text});
        try {
            EnvironmentProxyFor(QUrl(QStringLiteral("https://www.j-shis.bosai.go.jp/")));
            QFAIL("an unusable address was accepted");
        } catch (const TException& failure) {
            QCOMPARE(failure.Message(), QStringLiteral("the proxy address in HTTPS_PROXY is not usable"));
        }
    }

    void noProxyList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("covered");
        QTest::newRow("empty list") << ""
                                    << "example.com" << false;
        QTest::newRow("star") << "*"
                              << "example.com" << true;
        QTest::newRow("star among others") << "a.test, *"
                                           << "example.com" << true;
        QTest::newRow("same name") << "example.com"
                                   << "example.com" << true;
        QTest::newRow("subdomain") << "example.com"
                                   << "www.example.com" << true;
        QTest::newRow("leading dot covers the name") << ".example.com"
                                                     << "example.com" << true;
        QTest::newRow("leading dot covers subdomains") << ".example.com"
                                                       << "a.b.example.com" << true;
        QTest::newRow("only whole labels") << "example.com"
                                           << "badexample.com" << false;
        QTest::newRow("not the parent") << "www.example.com"
                                        << "example.com" << false;
        QTest::newRow("case ignored") << "Example.COM"
                                      << "www.EXAMPLE.com" << true;
        QTest::newRow("trailing dot of the host") << "example.com"
                                                  << "www.example.com." << true;
        QTest::newRow("blank separators") << "a.test  example.com"
                                          << "example.com" << true;
        QTest::newRow("commas and blanks") << " a.test , example.com ,"
                                           << "example.com" << true;
        QTest::newRow("IPv4 address") << "127.0.0.1"
                                      << "127.0.0.1" << true;
        QTest::newRow("other IPv4 address") << "127.0.0.1"
                                            << "127.0.0.2" << false;
        QTest::newRow("IPv4 is not a suffix") << "0.0.1"
                                              << "127.0.0.1" << false;
        QTest::newRow("IPv4 range") << "10.0.0.0/8"
                                    << "10.200.3.4" << true;
        QTest::newRow("outside the range") << "10.0.0.0/8"
                                           << "11.0.0.1" << false;
        QTest::newRow("range /0") << "0.0.0.0/0"
                                  << "192.0.2.1" << true;
        QTest::newRow("range /32") << "192.0.2.1/32"
                                   << "192.0.2.1" << true;
        QTest::newRow("bad prefix length") << "10.0.0.0/33"
                                           << "10.0.0.1" << false;
        QTest::newRow("IPv6 address") << "::1"
                                      << "[::1]" << true;
        QTest::newRow("IPv6 bracketed in the list") << "[::1]"
                                                    << "::1" << true;
        QTest::newRow("name is not an address") << "localhost"
                                                << "127.0.0.1" << false;
    }

    void noProxyList()
    {
        QFETCH(QString, list);
        QFETCH(QString, host);
        QFETCH(bool, covered);
        QCOMPARE(NoProxyCovers(list, host), covered);
    }
};

QTEST_GUILESS_MAIN(TestEnvironmentProxy)
#include "tst_EnvironmentProxy.moc"
