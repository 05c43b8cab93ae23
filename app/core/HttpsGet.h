#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QString>

#include <chrono>

// One client for HTTPS GET requests, with fixed transport rules: the server's certificate
// and host name are verified, only https is spoken, redirects are not followed, only a
// 2xx answer delivers its body, a body above 4 MiB is refused, and a connection must be
// up within 10 s. No proxy is used. Failures throw TFailure (a TException) carrying the
// transport's own error text, or the status line of a non-2xx answer.
class THttpsGet {
public:
    class TFailure;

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
    void* FHandle;
    TOptions FOptions;
};

// A request that failed: the message as above, the answer's status (0 when none came).
class THttpsGet::TFailure : public TException {
public:
    TFailure(QString message, long status, bool timedOut);
    long Status() const { return FStatus; }
    // Time-outs and the server's own trouble (5xx) may pass; another try later may succeed.
    bool WorthRetrying() const { return FTimedOut || FStatus >= 500; }

private:
    long FStatus;
    bool FTimedOut;
};

// The server of a public service: scheme, host and port from the environment variable
// when it is set (tests point it at a local stand-in; a trailing slash is dropped), else
// the given default.
QString ServiceServer(const char* variable, const QString& defaultServer);
