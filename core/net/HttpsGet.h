#pragma once

#include "core/base/Exception.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <stop_token>

struct TProxy;

// One client for HTTPS GET requests, with fixed transport rules: the server's certificate
// and host name are verified, only https is spoken, redirects are not followed, only a
// 2xx answer with a body delivers it, a body above 4 MiB is refused, and a connection
// (TLS handshake included) must be up within 10 s. The system's proxy (SystemProxyFor) is
// used, as a tunnel: TLS stays end to end. Failures throw TException carrying the
// transport's own error text, or the status line of an answer that is not a 2xx or has no
// body; through a proxy the message names the proxy (never its credentials) and, when it
// refused the tunnel, its answer. A failed transfer or a non-2xx answer is a TFailure,
// through a proxy as well.
class THttpsGet {
public:
    class TFailure;

    // Tests shorten them; the program keeps these.
    struct TTimeouts {
        // Connecting, TLS handshake included.
        std::chrono::milliseconds Connect = std::chrono::seconds(10);
        // The whole request, connection included.
        std::chrono::milliseconds Request = std::chrono::seconds(30);
    };

    struct TOptions {
        TTimeouts Timeouts;
        // A PEM file of certificates to trust besides the system's; empty for none. Only a
        // regular file of at most MaxCaFileSize bytes is read.
        QString ExtraCaFile;
    };

    // A request of stop aborts the transfer under way (libcurl looks at it about once a
    // second while nothing arrives) and every later one: Get then throws TStopped.
    explicit THttpsGet(TOptions options, std::stop_token stop = {});
    ~THttpsGet();
    THttpsGet(const THttpsGet&) = delete;
    THttpsGet& operator=(const THttpsGet&) = delete;

    QByteArray Get(const QString& url);

    static constexpr qsizetype MaxBodySize = 4 * 1024 * 1024;
    static constexpr qsizetype MaxCaFileSize = 1024 * 1024;

private:
    QByteArray Fetch(const QString& url, const TProxy& proxy);

    void* FHandle;
    TOptions FOptions;
    std::stop_token FStop;
};

// A transfer that failed or an answer that is not a 2xx: the message as above, the
// answer's status (0 when none came) and its Retry-After header as the server wrote it
// (empty when there was none).
class THttpsGet::TFailure : public TException {
public:
    TFailure(QString message, long status, bool timedOut, QString retryAfter = {});
    long Status() const { return FStatus; }
    bool TimedOut() const { return FTimedOut; }
    const QString& RetryAfter() const { return FRetryAfter; }
    // Time-outs, the server's own trouble (5xx) and "too many requests" (429) may pass;
    // another try later may succeed.
    bool WorthRetrying() const { return FTimedOut || FStatus >= 500 || FStatus == 429; }

private:
    long FStatus;
    bool FTimedOut;
    QString FRetryAfter;
};

// The server of a public service: scheme, host and port from the environment variable
// when it is set (tests point it at a local stand-in; a trailing slash is dropped), else
// the given default.
QString ServiceServer(const char* variable, const QString& defaultServer);
