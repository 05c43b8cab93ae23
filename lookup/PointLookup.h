#pragma once

#include "core/HttpsGet.h"
#include "core/MunicipalityAreas.h"
#include "lookup/PointInput.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// How politely and how long the services are asked.
struct TLookupPolicy {
    THttpsGet::TTimeouts Timeouts; // per request
    int Retries = 2;               // further tries after a time-out or a 5xx answer, with growing waits
};

// What the window would show for a point after 住所取得 and 情報取得, and what went wrong.
struct TPointAnswer {
    TPointLine Point;
    QString AreaName;
    QString AreaCode;
    QString PrefName;
    QString CityName;
    QString Amplification;
    QStringList Errors; // the line's own error or the services' failures; empty on success
};

// Asks GSI's reverse geocoder (area, prefecture, municipality from the municipal code)
// and J-SHIS (ground amplification) about every point that is one, each service from a
// thread of its own so the two work side by side, and each at most once a second: the
// next request starts a second after the previous one ended. Hands each answer to
// onAnswer on the calling thread, in input order, as soon as both services are done
// with it. A point outside J-SHIS's covered range is not asked about there; J-SHIS
// having no data for a point (404, e.g. at sea) leaves its factor empty, no error.
void LookUpPoints(const QList<TPointLine>& points, const TLookupPolicy& policy,
                  const TMunicipalityAreas& municipalities, const std::function<void(const TPointAnswer&)>& onAnswer);
