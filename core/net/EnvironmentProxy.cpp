/*
 * Decides from environment variables whether an https request goes through a proxy, and through
 * which one. EnvironmentProxyFor takes the first non-empty proxy variable and asks NoProxyCovers
 * whether the no_proxy list exempts the URL's host. Only then does it parse the address with
 * ProxyFromText, so an unusable address throws only when it would be used. Hosts and name entries
 * are lower-cased and stripped of brackets and trailing dots before they are compared.
 */
#include "core/net/EnvironmentProxy.h"

#include "core/base/Exception.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The first of the variables that is set and not empty, with its name.
std::pair<QString, QString> FirstSet(std::initializer_list<const char*> names)
{
    // A value is trimmed, so a variable that holds only blanks counts as unset and the next name
    // is tried.
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return {QString::fromLatin1(name), value};
    }
    // An empty pair when no variable is set; callers test the value's emptiness.
    return {};
}

QString Normalised(QString host)
{
    host = host.trimmed().toLower();
    // The bracketed form of an IPv6 literal compares equal to the bare one.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    while (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

std::optional<quint32> Ipv4(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || value > 255 || part.isEmpty() || part.size() > 3)
            return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}

bool EntryCovers(QString entry, const QString& host)
{
    if (entry == u"*")
        return true;
    // Only a dotted IPv4 host is matched against address entries; any other host falls through to
    // the name comparison below.
    if (const std::optional<quint32> address = Ipv4(host)) {
        const QString network = entry.section(u'/', 0, 0);
        const QString bitsText = entry.section(u'/', 1);
        const std::optional<quint32> networkAddress = Ipv4(network);
        bool ok = bitsText.isEmpty();
        const uint bits = bitsText.isEmpty() ? 32 : bitsText.toUInt(&ok, 10);
        if (!networkAddress || !ok || bits > 32)
            return false;
        const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
        return (*address & mask) == (*networkAddress & mask);
    }
    while (entry.startsWith(u'.'))
        entry.remove(0, 1);
    entry = Normalised(entry);
    // The suffix must follow a dot, so "host.test" covers "a.host.test" but not "ahost.test".
    return !entry.isEmpty() && (host == entry || host.endsWith(u'.' + entry));
}

} // namespace

bool NoProxyCovers(const QString& list, const QString& host)
{
    static const QRegularExpression Separators(QStringLiteral("[,\\s]+"));
    const QString name = Normalised(host);
    const QStringList entries = list.split(Separators, Qt::SkipEmptyParts);
    return std::any_of(entries.begin(), entries.end(),
                       [&name](const QString& entry) { return EntryCovers(entry.toLower(), name); });
}

TProxy ProxyFromText(const QString& text, const QString& variable)
{
    static const QStringList Schemes = {QStringLiteral("http"),    QStringLiteral("https"),  QStringLiteral("socks4"),
                                        QStringLiteral("socks4a"), QStringLiteral("socks5"), QStringLiteral("socks5h")};
    // Text without a scheme is read as an http proxy.
    QUrl address(text.contains(QStringLiteral("://")) ? text : QStringLiteral("http://") + text);
    const bool usable = address.isValid() && Schemes.contains(address.scheme()) && !address.host().isEmpty()
        && (address.path().isEmpty() || address.path() == u"/") && !address.hasQuery() && !address.hasFragment();
    if (!usable)
        throw TException(QStringLiteral("the proxy address in %1 is not usable").arg(variable));
    address.setPath(QString());
    // port() is -1 when the address names no port.
    if (address.port() < 0)
        address.setPort(address.scheme() == u"https" ? 443 : 1080);
    return {address};
}

TProxy EnvironmentProxyFor(const QUrl& url)
{
    const auto [variable, text] = FirstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
    if (text.isEmpty())
        return {};
    const QString noProxy = FirstSet({"no_proxy", "NO_PROXY"}).second;
    if (NoProxyCovers(noProxy, url.host()))
        return {};
    return ProxyFromText(text, variable);
}
