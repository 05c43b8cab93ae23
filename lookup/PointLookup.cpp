#include "lookup/PointLookup.h"

#include "core/Exception.h"
#include "core/MeshInfo.h"
#include "core/ReverseGeocoder.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// The least time between the end of one request to a service and the start of the next.
constexpr std::chrono::milliseconds Interval = std::chrono::seconds(1);

// One service's client, paced and retrying. Used from one thread.
class TPoliteClient {
public:
    explicit TPoliteClient(const TLookupPolicy& policy)
        : FClient({policy.Timeouts, qEnvironmentVariable("SONDRAVA_CA_FILE")}), FRetries(policy.Retries)
    {
    }

    // The request's result; throws its last failure once retrying is over.
    template <typename Request>
    auto Ask(const Request& request)
    {
        for (int attempt = 0;; ++attempt) {
            std::this_thread::sleep_until(FNextStart);
            try {
                auto result = request(FClient);
                FNextStart = Clock::now() + Interval;
                return result;
            } catch (const THttpsGet::TFailure& failure) {
                const bool again = failure.WorthRetrying() && attempt < FRetries;
                // The waits grow: 1 s, 2 s, 4 s… after a failure worth another try.
                FNextStart = Clock::now() + (again ? Interval * (1 << attempt) : Interval);
                if (!again)
                    throw;
            } catch (...) {
                FNextStart = Clock::now() + Interval;
                throw;
            }
        }
    }

private:
    THttpsGet FClient;
    int FRetries;
    Clock::time_point FNextStart = Clock::now();
};

// The answers under construction and which service is done with which of them.
struct TBoard {
    std::mutex Lock;
    std::condition_variable Changed;
    QList<TPointAnswer> Answers;
    QList<int> PartsDone; // per point: 0, 1 or 2 services done
    bool Stop = false;    // the caller gave up: ask no more
};

struct TPart {
    QString Error;
    std::function<void(TPointAnswer&)> Fill;
};

// Runs ask for every point, in order, and puts what it found on the board.
template <typename Ask>
void ServiceWorker(TBoard& board, const QList<TPointLine>& points, const TLookupPolicy& policy, const Ask& ask)
{
    std::optional<TPoliteClient> client;
    QString clientError;
    try {
        client.emplace(policy);
    } catch (const std::exception& failure) {
        clientError = MessageOf(failure);
    }
    for (qsizetype i = 0; i < points.size(); ++i) {
        {
            std::lock_guard lock(board.Lock);
            if (board.Stop)
                return;
        }
        TPart part;
        if (points[i].Error.isEmpty()) {
            if (client)
                part = ask(*client, points[i]);
            else
                part.Error = clientError;
        }
        std::lock_guard lock(board.Lock);
        if (part.Fill)
            part.Fill(board.Answers[i]);
        if (!part.Error.isEmpty())
            board.Answers[i].Errors.append(part.Error);
        ++board.PartsDone[i];
        board.Changed.notify_all();
    }
}

TPart AskReverse(TPoliteClient& client, const TPointLine& point, const TMunicipalityAreas& municipalities)
{
    TPart part;
    const QString service = QStringLiteral("reverse geocoder: ");
    try {
        const std::optional<TReverseAddress> address = client.Ask(
            [&](THttpsGet& get) { return AskReverseGeocoder(get, point.Latitude, point.Longitude); });
        if (!address)
            return part; // at sea or abroad: no municipality, no area
        const TMunicipalityArea* row = municipalities.Find(address->MunicipalityCode, address->Town);
        if (!row) {
            part.Error = service
                + QStringLiteral("municipal code %1 is not in the table").arg(address->MunicipalityCode);
            return part;
        }
        part.Fill = [row = *row](TPointAnswer& answer) {
            answer.AreaName = row.AreaName;
            answer.AreaCode = row.AreaCode;
            answer.PrefName = row.PrefName;
            answer.CityName = row.CityName;
        };
    } catch (const std::exception& failure) {
        part.Error = service + MessageOf(failure);
    }
    return part;
}

TPart AskMesh(TPoliteClient& client, const TPointLine& point)
{
    constexpr int Version = 3;
    TPart part;
    const QString service = QStringLiteral("J-SHIS: ");
    const float latitude = float(point.Latitude);
    const float longitude = float(point.Longitude);
    if (!IsInMeshInfoRange(latitude, longitude, Version))
        return part;
    try {
        const QString value = client.Ask(
            [&](THttpsGet& get) { return AskMeshInfo(get, latitude, longitude, Version); });
        if (value == u"error")
            part.Error = service + QStringLiteral("the answer holds no ground amplification factor");
        else
            part.Fill = [value](TPointAnswer& answer) { answer.Amplification = value; };
    } catch (const THttpsGet::TFailure& failure) {
        if (failure.Status() != 404) // 404: the service has no data for the point
            part.Error = service + failure.Message();
    } catch (const std::exception& failure) {
        part.Error = service + MessageOf(failure);
    }
    return part;
}

} // namespace

void LookUpPoints(const QList<TPointLine>& points, const TLookupPolicy& policy,
                  const TMunicipalityAreas& municipalities, const std::function<void(const TPointAnswer&)>& onAnswer)
{
    TBoard board;
    for (const TPointLine& point : points) {
        TPointAnswer answer;
        answer.Point = point;
        if (!point.Error.isEmpty())
            answer.Errors.append(point.Error);
        board.Answers.append(answer);
        board.PartsDone.append(0);
    }
    std::thread reverse([&] {
        ServiceWorker(board, points, policy, [&](TPoliteClient& client, const TPointLine& point) {
            return AskReverse(client, point, municipalities);
        });
    });
    std::thread mesh([&] { ServiceWorker(board, points, policy, AskMesh); });
    const auto finish = [&] {
        {
            std::lock_guard lock(board.Lock);
            board.Stop = true;
        }
        reverse.join();
        mesh.join();
    };
    try {
        for (qsizetype i = 0; i < points.size(); ++i) {
            TPointAnswer answer;
            {
                std::unique_lock lock(board.Lock);
                board.Changed.wait(lock, [&] { return board.PartsDone[i] == 2; });
                // Handed out for good: a long list keeps only the answers still to come.
                answer = std::exchange(board.Answers[i], TPointAnswer());
            }
            onAnswer(answer);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
