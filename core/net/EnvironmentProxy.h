#pragma once

#include "core/net/SystemProxy.h"

// The proxy rules of the environment variables, as curl applies them; portable, so that
// they can be tested anywhere.

// For an https URL: https_proxy, HTTPS_PROXY, all_proxy or ALL_PROXY (the first that is
// not empty) names the proxy, unless no_proxy (or NO_PROXY) covers the URL's host.
TProxy EnvironmentProxyFor(const QUrl& url);

// A proxy address as users write it ("host:port" means http); port 1080 (443 for an
// https proxy) when none is given, as curl assumes. Throws TException naming the
// variable, never the address, when the address cannot be used.
TProxy ProxyFromText(const QString& text, const QString& variable);

// Whether a no_proxy list covers the host: entries separated by commas or blanks; "*"
// covers every host; a name covers itself and its subdomains (a leading dot changes
// nothing); an IPv4 address or range ("10.0.0.0/8") covers the addresses in it, an IPv6
// address itself. Case and a trailing dot are ignored.
bool NoProxyCovers(const QString& list, const QString& host);
