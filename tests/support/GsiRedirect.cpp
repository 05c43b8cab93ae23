/*
 * HTTPS requests for the three GSI hosts are rewritten to plain HTTP on the local fake server,
 * with the original host kept as the first path segment.
 */
#include "GsiRedirect.h"

#include <QUrl>

void TGsiRedirect::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    static const QStringList GsiHosts = {QStringLiteral("msearch.gsi.go.jp"),
                                         QStringLiteral("mreversegeocoder.gsi.go.jp"),
                                         QStringLiteral("cyberjapandata.gsi.go.jp")};
    static const QStringList NetworkSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                               QStringLiteral("wss")};
    const QUrl url = info.requestUrl();
    if (url.scheme() == QLatin1String("https") && GsiHosts.contains(url.host())) {
        const QByteArray target = "http://127.0.0.1:" + QByteArray::number(FPort) + '/' + url.host().toLatin1()
            + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        info.redirect(QUrl::fromEncoded(target, QUrl::StrictMode));
        return;
    }
    if (NetworkSchemes.contains(url.scheme()) && url.host() != QLatin1String("127.0.0.1"))
        info.block(true);
}
