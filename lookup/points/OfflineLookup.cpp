#include "lookup/points/OfflineLookup.h"

#include "lookup/points/AnswerQueue.h"
#include "lookup/points/PointServices.h"
#include "lookup/points/StartedThread.h"

#include <exception>

namespace {

// The mesh values of a long run are spread over far more memory than a cache holds: while
// the answer at index is looked up, those of the points a few places ahead are readied, the
// place of their rows first (row false), then the rows.
template <typename Ready>
void ReadyAhead(const std::vector<TPointAnswer>& batch, std::size_t index, const Ready& ready)
{
    constexpr std::size_t Ahead = 16;
    if (index + Ahead < batch.size())
        ready(batch[index + Ahead].Point, false);
    if (index + Ahead / 2 < batch.size())
        ready(batch[index + Ahead / 2].Point, true);
}

} // namespace

void LookUpPointsOffline(const TPointSource& next, const std::optional<TProfileRequest>& profile,
                         const TMunicipalityAreas& municipalities, TOfflineSources& offline,
                         const std::function<void(const TPointAnswer&)>& onAnswer,
                         const std::function<void()>& beforeWaiting, const std::stop_token& stop)
{
    constexpr qint64 PointsPerPiece = 4096;
    TAnswerQueue placed;   // points read, with their municipality
    TAnswerQueue answered; // and their profile
    std::optional<TProfileLookup> profileLookup;
    if (profile)
        profileLookup.emplace(*profile, &offline);
    // Never asked: offline, the store answers every question, if only with why it cannot.
    const auto unusedService = [] { return TServiceClient({}, QStringLiteral("offline"), QStringLiteral("Offline")); };

    // The threads come last: however this ends, each is asked to stop and joined before
    // anything it uses goes.
    const std::jthread placing = StartedThread([&](const std::stop_token& threadStop) {
        try {
            TServiceClient unused = unusedService();
            for (;;) {
                std::optional<TPointLine> point;
                try {
                    point = next(threadStop);
                } catch (...) {
                    if (threadStop.stop_requested())
                        break; // a read cut short by the stop: no failure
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
                }
                if (!placed.Put(std::move(answer), threadStop))
                    break;
            }
            placed.End();
        } catch (...) {
            placed.End(std::current_exception());
        }
    });
    const std::jthread measuring = StartedThread([&](const std::stop_token& threadStop) {
        try {
            TServiceClient unused = unusedService();
            std::vector<TPointAnswer> batch;
            while (placed.Take(batch, threadStop)) {
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    if (profile)
                        ReadyAhead(batch, i, [&](const TPointLine& point, bool row) {
                            offline.PrefetchProfile(point, *profile, row);
                        });
                    TPointAnswer& answer = batch[i];
                    if (profileLookup && answer.Point.Error.isEmpty() && IsInJshisRange(answer.Point))
                        AskProfile(unused, answer.Point, *profileLookup)(answer);
                    if (!answered.Put(std::move(answer), threadStop))
                        return;
                }
                batch.clear();
            }
            answered.End(placed.Failure());
        } catch (...) {
            answered.End(std::current_exception());
        }
    });

    // The window's amplification factor is found here, beside the writing, which has time to
    // spare: the other two threads have more to do.
    TServiceClient unused = unusedService();
    qint64 count = 0;
    std::vector<TPointAnswer> batch;
    while (answered.Take(batch, stop, beforeWaiting)) {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            ReadyAhead(batch, i, [&](const TPointLine& point, bool row) { offline.PrefetchAmplification(point, row); });
            TPointAnswer& answer = batch[i];
            if (answer.Point.Error.isEmpty() && IsInJshisRange(answer.Point)) {
                TPart amplification = AskAmplification(unused, answer.Point, &offline);
                amplification.Fill(answer);
                answer.MeshError = amplification.Error;
            }
            onAnswer(answer);
            if (++count % PointsPerPiece == 0 && beforeWaiting)
                beforeWaiting();
        }
        batch.clear();
    }
    if (stop.stop_requested())
        return;
    if (const std::exception_ptr failure = answered.Failure())
        std::rethrow_exception(failure);
}
