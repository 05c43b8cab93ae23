#include "app/BrowserProxy.h"

#include "core/net/SystemProxy.h"

#include <QNetworkProxy>

namespace {

// The map page reaches only the GSI services, all under this domain.
const char* const MapServicesUrl = "https://cyberjapandata.gsi.go.jp/";

// QtWebEngine hands Chromium http and SOCKS 5 proxies only; for any other kind the
// browser connects directly.
QNetworkProxy ToNetworkProxy(const TProxy& proxy)
{
    const QString scheme = proxy.Address.scheme();
    QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
    if (scheme == u"http")
        type = QNetworkProxy::HttpProxy;
    else if (scheme == u"socks5" || scheme == u"socks5h")
        type = QNetworkProxy::Socks5Proxy;
    if (type == QNetworkProxy::NoProxy)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(type, proxy.Address.host(), quint16(proxy.Address.port()), proxy.Address.userName(),
                         proxy.Address.password());
}

} // namespace

void UseSystemProxyInBrowser()
{
    // Set even when there is none: left unset, the browser would be free to ask the system
    // on its own and come to another answer.
    QNetworkProxy browserProxy(QNetworkProxy::NoProxy);
    try {
        browserProxy = ToNetworkProxy(SystemProxyFor(QUrl(QString::fromLatin1(MapServicesUrl))));
    } catch (const std::exception&) {
        // An unusable proxy address: each J-SHIS request logs it; the browser goes direct.
    }
    QNetworkProxy::setApplicationProxy(browserProxy);
}
