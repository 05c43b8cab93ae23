#pragma once

#include "core/area/MunicipalityAreas.h"
#include "core/net/ServiceClient.h"
#include "lookup/points/PointInput.h"
#include "lookup/points/ProfileLookup.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

// What the window would show for a point after 住所取得 and 情報取得, and what went wrong.
struct TPointAnswer {
    TPointLine Point;
    QString AreaName;
    QString AreaCode;
    QString PrefName;
    QString CityName;
    QString Amplification;
    QString ReverseGeocoderError;        // "reverse geocoder: …", as found: text from outside unescaped
    QString MeshError;                   // "J-SHIS: …", likewise
    std::optional<TSiteProfile> Profile; // when J-SHIS was asked for it
    QStringList ProfileErrors;           // "J-SHIS sstrct/V4: …", likewise

    // The line's own error, then the reverse geocoder's, then J-SHIS's (its ARV, then the
    // profile's), those there are:
    // always in this order, whichever service answered first.
    QStringList Errors() const;
};

// The next line of input for LookUpPoints, nothing at its end. Called on a thread of its own;
// a read that waits for input ends (by throwing) when the stop token is asked to stop.
using TPointSource = std::function<std::optional<TPointLine>(std::stop_token)>;

// Asks GSI's reverse geocoder (area, prefecture, municipality from the municipal code)
// and J-SHIS (ground amplification) about every point that next gives, each service from
// a thread of its own so the two work side by side, each as politely as
// TServicePoliteness says. Reads a few lines ahead, never more: memory does not grow with
// the input. Hands each answer to onAnswer on the calling thread, in input order, as soon
// as both services are done with it, also while the input is still open. With a profile
// request, J-SHIS is also asked for the profile of each point's 250 m mesh, through the same
// manners as its ARV: one service, one budget. A point outside J-SHIS's covered range is not
// asked about there; J-SHIS having no data for a point (404, e.g. at sea) leaves its values
// empty, no error. Every failed request (not every try) is
// logged: J-SHIS's under "GetMeshInfo", the reverse geocoder's under "ReverseGeocoder".
// Before it waits for the next answer, it calls beforeWaiting (when given): answers handed
// out so far can go out then, in one piece. A failure of next, onAnswer or beforeWaiting
// ends the work and is thrown again here. A request of stop ends it too, between two answers:
// it returns at once, without handing out more. Either way the services' waits and transfers
// are cut short, nothing more is asked, and every thread it started has ended when it
// returns. A thread that cannot be started throws TException.
void LookUpPoints(const TPointSource& next, const TServicePolicy& policy, const std::optional<TProfileRequest>& profile,
                  const TMunicipalityAreas& municipalities, const std::function<void(const TPointAnswer&)>& onAnswer,
                  const std::function<void()>& beforeWaiting = {}, std::stop_token stop = {});
