#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

struct TProxy;

// One client for HTTPS GET requests, with fixed transport rules: the server's certificate
// and host name are verified, only https is spoken, redirects are not followed, only a
// 2xx answer delivers its body, a body above 4 MiB is refused, and a connection must be
// up within 10 s. The system's proxy (SystemProxyFor) is used, as a tunnel: TLS stays end
// to end. Failures throw TException carrying the transport's own error text, or the
// status line of a non-2xx answer; through a proxy the message names the proxy (never
// its password) and, when it refused the tunnel, its answer.
class THttpsGet {
public:
    static constexpr std::chrono::milliseconds DefaultRequestTimeout = std::chrono::seconds(30);

    struct TOptions {
        // The whole request, connection included, may take at most this long.
        std::chrono::milliseconds RequestTimeout = DefaultRequestTimeout;
        // A PEM file of certificates to trust besides the system's; empty for none.
        QString ExtraCaFile;
    };

    explicit THttpsGet(TOptions options);
    ~THttpsGet();
    THttpsGet(const THttpsGet&) = delete;
    THttpsGet& operator=(const THttpsGet&) = delete;

    QByteArray Get(const QString& url);

    static constexpr qsizetype MaxBodySize = 4 * 1024 * 1024;

private:
    QByteArray Fetch(const QString& url, const TProxy& proxy);

    void* FHandle;
    TOptions FOptions;
};
