#pragma once

#include "lookup/points/PointLookup.h"

#include <stop_token>

// LookUpPoints for the offline mode: every answer comes from the store, so the points are
// answered on the calling thread one after the other, without the services' threads and
// without a request; beforeWaiting is called every few thousand points, so that answers go
// out in large pieces and the progress is told. A request of stop ends it between two answers.
void LookUpPointsOffline(const TPointSource& next, const std::optional<TProfileRequest>& profile,
                         const TMunicipalityAreas& municipalities, TOfflineSources& offline,
                         const std::function<void(const TPointAnswer&)>& onAnswer,
                         const std::function<void()>& beforeWaiting, const std::stop_token& stop);
