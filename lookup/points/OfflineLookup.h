#pragma once

#include "lookup/points/PointLookup.h"

#include <stop_token>

// LookUpPoints for the offline mode: every answer comes from the store, without a request.
// One thread reads the points and finds their municipalities, another their profiles, side by
// side; the calling thread finds their amplification factors and hands them to onAnswer, in
// input order, while the next ones are looked up. beforeWaiting is called every few thousand
// answers and before a wait for the next one, so that answers go out in large pieces and the
// progress is told. A failure of next or of the store ends the work after the answers before
// it and is thrown again here; a request of stop ends it between two answers.
void LookUpPointsOffline(const TPointSource& next, const std::optional<TProfileRequest>& profile,
                         const TMunicipalityAreas& municipalities, TOfflineSources& offline,
                         const std::function<void(const TPointAnswer&)>& onAnswer,
                         const std::function<void()>& beforeWaiting, const std::stop_token& stop);
