#pragma once

#include <QString>
#include <QUrl>

// The proxy of one request, as the user's system names it. This is the only place that
// decides the proxy: the J-SHIS request and the window's browser both ask here.
struct TProxy {
    // "scheme://[user:password@]host:port"; empty for a direct connection.
    QUrl Address;

    bool IsDirect() const { return Address.isEmpty(); }
    // The address without user and password: the only form that may be logged or shown.
    QString Shown() const { return Address.toString(QUrl::RemoveUserInfo); }
    // A text about a request through this proxy, with every quotation of the address in its
    // shown form: a few of curl's failure texts quote the address they were given, password
    // and all ("Unsupported proxy syntax in '…'").
    QString Hidden(QString text) const
    {
        if (IsDirect())
            return text;
        return text.replace(QString::fromUtf8(Address.toEncoded()), Shown());
    }
};

// The proxy for a request to that URL. On Windows the system's internet settings decide;
// elsewhere the environment, by the rules curl applies: https_proxy, HTTPS_PROXY, all_proxy
// or ALL_PROXY names the proxy (for https URLs), no_proxy or NO_PROXY lists the hosts
// reached directly. A proxy address that cannot be used throws TException without
// repeating the address (it may hold a password).
TProxy SystemProxyFor(const QUrl& url);
