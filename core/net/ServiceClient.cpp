/*
 * Gives one public service a client and sends its plain GETs through the service's shared manners.
 * The constructor keeps any failure to build the HTTPS client as text instead of throwing, so each
 * later Get or Ask reports it. Get turns a 404 into an empty answer for the manners, then back
 * into a thrown failure for its own caller.
 */
#include "core/net/ServiceClient.h"

#include "core/system/ErrorLog.h"

TServiceClient::TServiceClient(const TServicePolicy& policy, QString name, QString logContext, std::stop_token stop)
    : FName(std::move(name))
    , FLogContext(std::move(logContext))
    , FPoliteness({std::chrono::seconds(1), policy.Retries, policy.GiveUpAfter, std::chrono::minutes(1),
                   std::chrono::minutes(10)},
                  SteadyWaitClock(), stop)
{
    try {
        // An unset SONDRAVA_CA_FILE gives an empty path here.
        FClient.emplace(THttpsGet::TOptions{policy.Timeouts, qEnvironmentVariable("SONDRAVA_CA_FILE")}, stop);
    } catch (const std::exception& failure) {
        FClientError = MessageOf(failure);
    }
}

void TServiceClient::LogFailure(const QString& message) const
{
    WriteErrorLog(FLogContext, message);
}

QByteArray TServiceClient::Get(const QString& url)
{
    if (!FClient)
        throw TException(FClientError);
    std::optional<QByteArray> body;
    try {
        body = FPoliteness.Ask([&]() -> std::optional<QByteArray> {
            try {
                return FClient->Get(url);
            } catch (const THttpsGet::TFailure& failure) {
                // Returning nothing makes the manners count a 404 as an answer, which resets their
                // back-off and failure count.
                if (failure.Status() == 404)
                    return std::nullopt;
                throw;
            }
        });
    } catch (const TServicePoliteness::TNotAsked&) {
        throw;
    } catch (const TStopped&) {
        throw;
    } catch (const std::exception& failure) {
        // Reached only after the manners gave up on every try, so a failed question is logged
        // once; closed and stopped questions are rethrown unlogged.
        LogFailure(MessageOf(failure));
        throw;
    }
    if (!body)
        throw THttpsGet::TFailure(QStringLiteral("no data"), 404, false);
    return *body;
}
