#include "lookup/points/OfflineLookup.h"

#include "lookup/points/PointServices.h"

void LookUpPointsOffline(const TPointSource& next, const std::optional<TProfileRequest>& profile,
                         const TMunicipalityAreas& municipalities, TOfflineSources& offline,
                         const std::function<void(const TPointAnswer&)>& onAnswer,
                         const std::function<void()>& beforeWaiting, const std::stop_token& stop)
{
    constexpr qint64 PointsPerPiece = 4096;
    // Never asked: offline, the store answers every question, if only with why it cannot.
    TServiceClient unused({}, QStringLiteral("offline"), QStringLiteral("Offline"));
    std::optional<TProfileLookup> profileLookup;
    if (profile)
        profileLookup.emplace(*profile, &offline);
    qint64 count = 0;
    while (!stop.stop_requested()) {
        std::optional<TPointLine> point;
        try {
            point = next(stop);
        } catch (...) {
            if (stop.stop_requested())
                return; // a read cut short by the stop: no failure, as on the services' path
            throw;
        }
        if (!point)
            break;
        TPointAnswer answer;
        answer.Point = std::move(*point);
        if (answer.Point.Error.isEmpty()) {
            TPart reverse = AskReverse(unused, answer.Point, municipalities, &offline);
            if (reverse.Fill)
                reverse.Fill(answer);
            answer.ReverseGeocoderError = reverse.Error;
            TPart mesh = AskMesh(unused, answer.Point, profileLookup ? &*profileLookup : nullptr, &offline);
            if (mesh.Fill)
                mesh.Fill(answer);
            answer.MeshError = mesh.Error;
        }
        onAnswer(answer);
        if (++count % PointsPerPiece == 0 && beforeWaiting)
            beforeWaiting();
    }
}
