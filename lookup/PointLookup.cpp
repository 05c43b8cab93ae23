#include "lookup/PointLookup.h"

#include "core/ErrorLog.h"
#include "core/Exception.h"
#include "core/MeshInfo.h"
#include "core/ReverseGeocoder.h"
#include "core/ServicePoliteness.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Lines read before their answers are written: enough to keep both services busy while
// the answers of lines that ask nothing (bad lines, blank ones) go straight through, few
// enough that memory stays small at the longest lines (64 KiB each).
constexpr qsizetype ReadAhead = 64;

struct TEntry {
    TPointAnswer Answer;
    int ServicesToGo = 2; // the services not yet done with the line
};

// The lines between input and output, and how far each thread got with them.
struct TBoard {
    explicit TBoard(TPointSource next) : Next(std::move(next)) {}

    TPointSource Next; // held here: a read that never returns may outlive LookUpPoints
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TEntry> Entries;
    qint64 FirstIndex = 0; // of Entries.front() in the input's points
    bool InputEnded = false;
    bool Reading = false;            // the reader waits inside Next
    std::exception_ptr InputFailure; // why the input ended early
    bool Stop = false;               // the caller gave up: read and ask no more
};

// Reads points onto the board until the input ends, a read fails or the caller gives up.
void ReadPoints(const std::shared_ptr<TBoard>& board)
{
    for (;;) {
        {
            std::unique_lock lock(board->Lock);
            board->Changed.wait(lock, [&] { return board->Stop || qsizetype(board->Entries.size()) < ReadAhead; });
            if (board->Stop)
                return;
            board->Reading = true;
        }
        std::optional<TPointLine> point;
        std::exception_ptr failure;
        try {
            point = board->Next();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(board->Lock);
        board->Reading = false;
        board->Changed.notify_all();
        if (!point || failure) {
            board->InputEnded = true;
            board->InputFailure = failure;
            return;
        }
        TEntry entry;
        entry.Answer.Point = std::move(*point);
        board->Entries.push_back(std::move(entry));
    }
}

// What one service found about one point.
struct TPart {
    QString Error;
    std::function<void(TPointAnswer&)> Fill;
};

// A service as its answers and its log entries name it.
struct TService {
    QString Name;
    QString LogContext;
};

// One service's client and manners, used from its own thread.
struct TServiceClient {
    TServiceClient(const TLookupPolicy& policy, TService service)
        : Service(std::move(service))
        , Politeness({std::chrono::seconds(1), policy.Retries, policy.GiveUpAfter, std::chrono::minutes(1),
                      std::chrono::minutes(10)},
                     SteadyWaitClock())
    {
        try {
            Client.emplace(THttpsGet::TOptions{policy.Timeouts, qEnvironmentVariable("SONDRAVA_CA_FILE")});
        } catch (const std::exception& failure) {
            ClientError = MessageOf(failure);
        }
    }

    // The answer of request, asked politely; nothing when it failed or was not asked, with
    // the reason in error and a failed request logged once (not once per try).
    template <typename Request>
    auto Ask(const Request& request, QString& error) -> std::optional<decltype(request(std::declval<THttpsGet&>()))>
    {
        if (!Client) {
            error = Service.Name + QStringLiteral(": ") + ClientError;
            return std::nullopt;
        }
        try {
            return Politeness.Ask([&] { return request(*Client); });
        } catch (const TServicePoliteness::TNotAsked& notAsked) {
            error = Service.Name + QStringLiteral(": ") + notAsked.Message();
        } catch (const std::exception& failure) {
            WriteErrorLog(Service.LogContext, MessageOf(failure));
            error = Service.Name + QStringLiteral(": ") + MessageOf(failure);
        }
        return std::nullopt;
    }

    // One GET through the service's manners, for a caller that takes failures as they come:
    // they are thrown (a failed request logged once); so is no data (404) as a failure with
    // that status, though to the manners it is an answer.
    QByteArray Get(const QString& url)
    {
        if (!Client)
            throw TException(ClientError);
        std::optional<QByteArray> body;
        try {
            body = Politeness.Ask([&]() -> std::optional<QByteArray> {
                try {
                    return Client->Get(url);
                } catch (const THttpsGet::TFailure& failure) {
                    if (failure.Status() == 404)
                        return std::nullopt;
                    throw;
                }
            });
        } catch (const TServicePoliteness::TNotAsked&) {
            throw;
        } catch (const std::exception& failure) {
            WriteErrorLog(Service.LogContext, MessageOf(failure));
            throw;
        }
        if (!body)
            throw THttpsGet::TFailure(QStringLiteral("no data"), 404, false);
        return *body;
    }

    TService Service;
    TServicePoliteness Politeness;
    std::optional<THttpsGet> Client;
    QString ClientError;
};

TPart AskReverse(TServiceClient& service, const TPointLine& point, const TMunicipalityAreas& municipalities)
{
    TPart part;
    const auto address = service.Ask(
        [&](THttpsGet& client) { return AskReverseGeocoder(client, point.Latitude, point.Longitude); }, part.Error);
    if (!address || !*address)
        return part; // failed, or at sea or abroad: no municipality, no area
    const TMunicipalityArea* row = municipalities.Find((*address)->MunicipalityCode, (*address)->Town);
    if (!row) {
        part.Error = service.Service.Name
            + QStringLiteral(": municipal code %1 is not in the table").arg((*address)->MunicipalityCode);
        return part;
    }
    part.Fill = [row = *row](TPointAnswer& answer) {
        answer.AreaName = row.AreaName;
        answer.AreaCode = row.AreaCode;
        answer.PrefName = row.PrefName;
        answer.CityName = row.CityName;
    };
    return part;
}

TPart AskMesh(TServiceClient& service, const TPointLine& point, TProfileLookup* profileLookup)
{
    constexpr int Version = 3;
    TPart part;
    const float latitude = float(point.Latitude);
    const float longitude = float(point.Longitude);
    if (!IsInMeshInfoRange(latitude, longitude, Version))
        return part;
    const auto value = service.Ask(
        [&](THttpsGet& client) -> std::optional<QString> {
            try {
                return AskMeshInfo(client, latitude, longitude, Version);
            } catch (const THttpsGet::TFailure& failure) {
                if (failure.Status() == 404)
                    return std::nullopt; // the service has no data for the point: an answer, no failure
                throw;
            }
        },
        part.Error);
    QString amplification;
    if (value && *value) {
        if (**value == u"error")
            part.Error = service.Service.Name + QStringLiteral(": the answer holds no ground amplification factor");
        else
            amplification = **value;
    }
    std::optional<TSiteProfile> profile;
    QStringList profileErrors;
    if (profileLookup) {
        profile = profileLookup->Ask([&](const QString& url) { return service.Get(url); }, point.Latitude,
                                     point.Longitude, profileErrors);
    }
    part.Fill = [amplification, profile, profileErrors](TPointAnswer& answer) {
        answer.Amplification = amplification;
        answer.Profile = profile;
        answer.ProfileErrors = profileErrors;
    };
    return part;
}

// Runs ask for every point on the board, in order, and puts what it found there.
template <typename Ask>
void ServiceWorker(TBoard& board, TServiceClient& service, QString TPointAnswer::*error, const Ask& ask)
{
    for (qint64 index = 0;; ++index) {
        TPointLine point;
        {
            std::unique_lock lock(board.Lock);
            board.Changed.wait(lock, [&] {
                return board.Stop || board.InputEnded || index < board.FirstIndex + qint64(board.Entries.size());
            });
            if (board.Stop || index >= board.FirstIndex + qint64(board.Entries.size()))
                return;
            const TPointLine& line = board.Entries[size_t(index - board.FirstIndex)].Answer.Point;
            // What asking needs, not the label.
            point.Latitude = line.Latitude;
            point.Longitude = line.Longitude;
            point.Error = line.Error;
        }
        TPart part;
        if (point.Error.isEmpty())
            part = ask(service, point);
        const std::lock_guard lock(board.Lock);
        TEntry& entry = board.Entries[size_t(index - board.FirstIndex)];
        if (part.Fill)
            part.Fill(entry.Answer);
        entry.Answer.*error = part.Error;
        if (--entry.ServicesToGo == 0)
            board.Changed.notify_all();
    }
}

} // namespace

QStringList TPointAnswer::Errors() const
{
    QStringList errors;
    for (const QString* error : {&Point.Error, &ReverseGeocoderError, &MeshError}) {
        if (!error->isEmpty())
            errors.append(*error);
    }
    return errors + ProfileErrors;
}

void LookUpPoints(const TPointSource& next, const TLookupPolicy& policy, const std::optional<TProfileRequest>& profile,
                  const TMunicipalityAreas& municipalities, const std::function<void(const TPointAnswer&)>& onAnswer,
                  const std::function<void()>& beforeWaiting)
{
    const auto board = std::make_shared<TBoard>(next);
    TServiceClient reverse(policy, {QStringLiteral("reverse geocoder"), QStringLiteral("ReverseGeocoder")});
    TServiceClient mesh(policy, {QStringLiteral("J-SHIS"), QStringLiteral("GetMeshInfo")});
    std::thread reader(ReadPoints, board);
    std::thread reverseWorker([&] {
        ServiceWorker(*board, reverse, &TPointAnswer::ReverseGeocoderError,
                      [&](TServiceClient& service, const TPointLine& point) {
                          return AskReverse(service, point, municipalities);
                      });
    });
    std::optional<TProfileLookup> profileLookup;
    if (profile)
        profileLookup.emplace(*profile);
    std::thread meshWorker([&] {
        ServiceWorker(*board, mesh, &TPointAnswer::MeshError, [&](TServiceClient& service, const TPointLine& point) {
            return AskMesh(service, point, profileLookup ? &*profileLookup : nullptr);
        });
    });
    const auto finish = [&] {
        bool readerStuck = false;
        {
            const std::lock_guard lock(board->Lock);
            board->Stop = true;
            readerStuck = board->Reading;
            board->Changed.notify_all();
        }
        reverseWorker.join();
        meshWorker.join();
        // A read that waits for input that may never come (a terminal, an idle pipe) cannot
        // be called off; the reader keeps the board alive and ends by itself after it.
        if (readerStuck)
            reader.detach();
        else
            reader.join();
    };
    try {
        for (;;) {
            TPointAnswer answer;
            {
                std::unique_lock lock(board->Lock);
                const auto ready = [&] {
                    return (!board->Entries.empty() && board->Entries.front().ServicesToGo == 0)
                        || (board->InputEnded && board->Entries.empty());
                };
                if (!ready() && beforeWaiting) {
                    lock.unlock();
                    beforeWaiting();
                    lock.lock();
                }
                board->Changed.wait(lock, ready);
                if (board->Entries.empty())
                    break;
                answer = std::move(board->Entries.front().Answer);
                board->Entries.pop_front();
                ++board->FirstIndex;
                board->Changed.notify_all(); // room for the reader
            }
            onAnswer(answer);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (board->InputFailure)
        std::rethrow_exception(board->InputFailure);
}
