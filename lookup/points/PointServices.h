#pragma once

#include "core/area/MunicipalityAreas.h"
#include "core/net/HttpsGet.h"
#include "core/net/ServicePoliteness.h"
#include "lookup/points/PointLookup.h"
#include "lookup/points/ProfileLookup.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The two services of the point commands, each asked politely (TServicePoliteness) with a
// client of its own.

// What one service found about one point: how it fills the answer, or why it could not.
struct TPart {
    QString Error;
    std::function<void(TPointAnswer&)> Fill;
};

// One service's client and manners, used from one thread.
class TServiceClient {
public:
    // name begins the service's reasons ("J-SHIS: …"), logContext its log entries.
    TServiceClient(const TLookupPolicy& policy, QString name, QString logContext);

    const QString& Name() const { return FName; }

    // The answer of request, asked politely; nothing when it failed or was not asked, with
    // the reason in error and a failed request logged once (not once per try).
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
        } catch (const std::exception& failure) {
            LogFailure(MessageOf(failure));
            error = FName + QStringLiteral(": ") + MessageOf(failure);
        }
        return std::nullopt;
    }

    // One GET through the service's manners, for a caller that takes failures as they come:
    // they are thrown (a failed request logged once); so is no data (404), as a failure with
    // that status, though to the manners it is an answer. A 2xx body that check refuses is
    // no answer either: it is thrown, logged and counted as a failed question.
    QByteArray Get(const QString& url, const std::function<void(const QByteArray&)>& check);

private:
    void LogFailure(const QString& message) const;

    QString FName;
    QString FLogContext;
    TServicePoliteness FPoliteness;
    std::optional<THttpsGet> FClient;
    QString FClientError; // why there is no client
};

// GSI's reverse geocoder: area, area code, prefecture and municipality of the point from its
// municipal code. Nothing at sea or abroad.
TPart AskReverse(TServiceClient& service, const TPointLine& point, const TMunicipalityAreas& municipalities);

// J-SHIS: the ground amplification factor and, given a profile lookup, the profile of the
// point's 250 m mesh, through the same manners. Not asked outside its covered range; its "no
// data" (404) leaves the values empty without an error.
TPart AskMesh(TServiceClient& service, const TPointLine& point, TProfileLookup* profileLookup);
