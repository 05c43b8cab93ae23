#include "core/net/HttpsGet.h"

#include "core/base/Exception.h"
#include "core/net/SystemProxy.h"
#include "core/system/Platform.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

// The system's bundle is larger than anything a user would add; this only keeps a
// misplaced device or huge file from being read whole.
constexpr qsizetype MaxSystemCaBundleSize = 16 * 1024 * 1024;
const char* const UserAgent = "Sondrava/" SONDRAVA_VERSION;

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Left initialised for the rest of the process: other threads may still use it.
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw TException(QStringLiteral("libcurl could not be initialised"));
    });
}

bool IsSuccess(long status)
{
    return status >= 200 && status < 300;
}

struct TTransfer {
    CURL* Handle;
    const std::stop_token* Stop;
    QByteArray Body;
    QString StatusLine;
    QString RetryAfter;
    bool TooLarge = false;
};

// A Retry-After value is a number of seconds or a date; anything longer is no such value.
constexpr qsizetype MaxRetryAfterLength = 64;

size_t OnHeader(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<TTransfer*>(context);
    const QByteArray line(data, qsizetype(size * count));
    // The last status line wins: informational answers (1xx) come before the real one,
    // and each answer's headers follow its own status line.
    if (line.startsWith("HTTP/")) {
        transfer->StatusLine = QString::fromLatin1(line.trimmed());
        transfer->RetryAfter.clear();
    } else if (line.size() <= qsizetype(sizeof "Retry-After:") + MaxRetryAfterLength
               && line.toLower().startsWith("retry-after:")) {
        transfer->RetryAfter = QString::fromLatin1(line.sliced(qsizetype(sizeof "Retry-After:") - 1).trimmed());
    }
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<TTransfer*>(context);
    const size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(transfer->Handle, CURLINFO_RESPONSE_CODE, &status);
    if (!IsSuccess(status))
        return 0; // nothing of a failed answer is wanted; stop reading it
    if (length > size_t(THttpsGet::MaxBodySize - transfer->Body.size())) {
        transfer->TooLarge = true;
        return 0;
    }
    transfer->Body.append(data, qsizetype(length));
    return length;
}

// libcurl asks this during the whole transfer, connecting and waiting included; non-zero
// aborts it.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TTransfer*>(context)->Stop->stop_requested() ? 1 : 0;
}

// The system's trusted certificates and the extra ones in one PEM bundle: handing libcurl
// a CA file would replace the system's bundle instead of adding to it.
QByteArray CombinedCaBundle(CURL* handle, const QString& extraFile)
{
    QByteArray bundle;
    char* systemBundle = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAINFO, &systemBundle);
    if (systemBundle && QFile::exists(QString::fromLocal8Bit(systemBundle)))
        bundle = ReadSmallRegularFile(QString::fromLocal8Bit(systemBundle), MaxSystemCaBundleSize) + '\n';
    return bundle + ReadSmallRegularFile(extraFile, THttpsGet::MaxCaFileSize);
}

} // namespace

THttpsGet::THttpsGet(TOptions options, std::stop_token stop)
    : FHandle(nullptr), FOptions(std::move(options)), FStop(std::move(stop))
{
    InitialiseCurlOnce();
    FHandle = curl_easy_init();
    if (!FHandle)
        throw TException(QStringLiteral("libcurl could not create a client"));
}

THttpsGet::~THttpsGet()
{
    curl_easy_cleanup(static_cast<CURL*>(FHandle));
}

QByteArray THttpsGet::Get(const QString& url)
{
    const TProxy proxy = SystemProxyFor(QUrl(url));
    if (proxy.IsDirect())
        return Fetch(url, proxy);
    const auto throughProxy = [&proxy](const TException& failure) {
        return QStringLiteral("through proxy %1: %2").arg(proxy.Shown(), proxy.Hidden(failure.Message()));
    };
    // Only the message changes: a caller's retries and its reading of a status work the
    // same behind a proxy as without one.
    try {
        return Fetch(url, proxy);
    } catch (const TFailure& failure) {
        throw TFailure(throughProxy(failure), failure.Status(), failure.TimedOut(), failure.RetryAfter());
    } catch (const TException& failure) {
        throw TException(throughProxy(failure));
    }
}

QByteArray THttpsGet::Fetch(const QString& url, const TProxy& proxy)
{
    if (FStop.stop_requested())
        throw TStopped();
    CURL* handle = static_cast<CURL*>(FHandle);
    TTransfer transfer{handle, &FStop, {}, {}, {}};
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray proxyBytes = proxy.Address.toEncoded();
    // The options point into this call's frame: none may outlive it.
    struct TForgetOptions {
        CURL* Handle;
        ~TForgetOptions() { curl_easy_reset(Handle); }
    } forgetOptions{handle};

    const auto set = [handle](CURLoption option, auto value) {
        const CURLcode code = curl_easy_setopt(handle, option, value);
        if (code != CURLE_OK)
            throw TException(QString::fromUtf8(curl_easy_strerror(code)));
    };
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_URL, urlBytes.constData());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_PROXY, proxyBytes.constData()); // "" for a direct connection
    set(CURLOPT_NOPROXY, "");                   // the proxy is decided above; curl reading no_proxy would decide twice
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, long(FOptions.Timeouts.Connect.count()));
    set(CURLOPT_TIMEOUT_MS, long(FOptions.Timeouts.Request.count()));
    set(CURLOPT_USERAGENT, UserAgent);
    set(CURLOPT_HEADERFUNCTION, &OnHeader);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, &transfer);
    if (FStop.stop_possible()) {
        set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
        set(CURLOPT_XFERINFODATA, &transfer);
        set(CURLOPT_NOPROGRESS, 0L);
    }
    if (!FOptions.ExtraCaFile.isEmpty()) {
        QByteArray bundle = CombinedCaBundle(handle, FOptions.ExtraCaFile);
        curl_blob blob{bundle.data(), size_t(bundle.size()), CURL_BLOB_COPY};
        set(CURLOPT_CAINFO_BLOB, &blob);
    }

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        throw TStopped();
    long proxyStatus = 0;
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    if (proxyStatus != 0 && !IsSuccess(proxyStatus))
        throw TException(QStringLiteral("the proxy refused the tunnel: %1").arg(transfer.StatusLine));
    if (transfer.TooLarge)
        throw TException(QStringLiteral("response too large"));
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0 && !IsSuccess(status))
        throw TFailure(transfer.StatusLine.isEmpty() ? QStringLiteral("HTTP status %1").arg(status)
                                                     : transfer.StatusLine,
                       status, false, transfer.RetryAfter);
    if (code == CURLE_OUT_OF_MEMORY && !errorText[0])
        // libcurl 7.x gives this code, without a message, for a header line over its
        // limit of 100 KiB; its text ("Out of memory") would send a reader astray.
        throw TException(QStringLiteral("response header too large"));
    if (code != CURLE_OK)
        throw TFailure(QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code)), status,
                       code == CURLE_OPERATION_TIMEDOUT);
    if (transfer.Body.isEmpty())
        // Nothing this client is used for can be answered with nothing.
        throw TException(transfer.StatusLine + QStringLiteral(" (no body)"));
    return std::move(transfer.Body);
}

THttpsGet::TFailure::TFailure(QString message, long status, bool timedOut, QString retryAfter)
    : TException(std::move(message)), FStatus(status), FTimedOut(timedOut), FRetryAfter(std::move(retryAfter))
{
}

QString ServiceServer(const char* variable, const QString& defaultServer)
{
    QString server = qEnvironmentVariable(variable);
    if (server.isEmpty())
        return defaultServer;
    while (server.endsWith(u'/'))
        server.chop(1);
    return server;
}
