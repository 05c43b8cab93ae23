#pragma once

#include "core/net/HttpsGet.h"
#include "core/net/ServicePoliteness.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stop_token>
#include <utility>

// How politely and how long a public service is asked over a run.
struct TServicePolicy {
    THttpsGet::TTimeouts Timeouts; // per request
    int Retries = 2;               // further tries after a time-out, a 5xx or a 429 answer, with growing waits
    int GiveUpAfter = 5;           // a service that failed this many points in a row is not asked again; 0: never
};

// One public service's client and manners (TServicePoliteness, one request a second), used
// from one thread. A stop request ends its waits and its transfer under way, and it asks
// nothing more.
class TServiceClient {
public:
    // name begins the service's reasons ("J-SHIS: …"), logContext its log entries.
    TServiceClient(const TServicePolicy& policy, QString name, QString logContext, std::stop_token stop = {});

    const QString& Name() const { return FName; }

    // The answer of request, asked politely; nothing when it failed, was not asked or was
    // stopped, with the reason in error and a failed request logged once (not once per try).
    template <typename Request>
    auto Ask(const Request& request, QString& error) -> std::optional<decltype(request(std::declval<THttpsGet&>()))>
    {
        if (!FClient) {
            error = FName + QStringLiteral(": ") + FClientError;
            return std::nullopt;
        }
        try {
            return FPoliteness.Ask([&] { return request(*FClient); });
        } catch (const TServicePoliteness::TNotAsked& notAsked) {
            error = FName + QStringLiteral(": ") + notAsked.Message();
        } catch (const TStopped& stopped) {
            error = FName + QStringLiteral(": ") + stopped.Message();
        } catch (const std::exception& failure) {
            LogFailure(MessageOf(failure));
            error = FName + QStringLiteral(": ") + MessageOf(failure);
        }
        return std::nullopt;
    }

    // One GET through the service's manners, for a caller that takes failures as they come:
    // they are thrown (a failed request logged once); so is no data (404), as a failure with
    // that status, though to the manners it is an answer.
    QByteArray Get(const QString& url);

private:
    void LogFailure(const QString& message) const;

    QString FName;
    QString FLogContext;
    TServicePoliteness FPoliteness;
    std::optional<THttpsGet> FClient;
    QString FClientError; // why there is no client
};
