#include "lookup/points/PointLookup.h"

#include "lookup/points/OfflineLookup.h"
#include "lookup/points/PointServices.h"
#include "lookup/points/StartedThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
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

// The lines between input and output, and how far each thread got with them. Every thread
// waits on Changed with its own stop token, so that a stop request wakes it.
struct TBoard {
    std::mutex Lock;
    std::condition_variable_any Changed;
    std::deque<TEntry> Entries;
    qint64 FirstIndex = 0; // of Entries.front() in the input's points
    bool InputEnded = false;
    std::exception_ptr InputFailure; // why the input ended early
};

// Reads points onto the board until the input ends, a read fails or a stop is requested.
void ReadPoints(const std::stop_token& stop, TBoard& board, const TPointSource& next)
{
    for (;;) {
        {
            std::unique_lock lock(board.Lock);
            board.Changed.wait(lock, stop, [&] { return qsizetype(board.Entries.size()) < ReadAhead; });
            if (stop.stop_requested())
                return;
        }
        std::optional<TPointLine> point;
        std::exception_ptr failure;
        try {
            point = next(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(board.Lock);
        board.Changed.notify_all();
        if (!point || failure) {
            board.InputEnded = true;
            board.InputFailure = failure;
            return;
        }
        TEntry entry;
        entry.Answer.Point = std::move(*point);
        board.Entries.push_back(std::move(entry));
    }
}

// Runs ask for every point on the board, in order, and puts what it found there.
template <typename Ask>
void ServiceWorker(const std::stop_token& stop, TBoard& board, TServiceClient& service, QString TPointAnswer::*error,
                   const Ask& ask)
{
    for (qint64 index = 0;; ++index) {
        TPointLine point;
        {
            std::unique_lock lock(board.Lock);
            board.Changed.wait(lock, stop, [&] {
                return board.InputEnded || index < board.FirstIndex + qint64(board.Entries.size());
            });
            if (stop.stop_requested() || index >= board.FirstIndex + qint64(board.Entries.size()))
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

void LookUpPoints(const TPointSource& next, const TServicePolicy& policy, const std::optional<TProfileRequest>& profile,
                  const TMunicipalityAreas& municipalities, TOfflineSources* offline,
                  const std::function<void(const TPointAnswer&)>& onAnswer, const std::function<void()>& beforeWaiting,
                  std::stop_token stop)
{
    if (offline && offline->Mode() == TSourceMode::Offline) {
        LookUpPointsOffline(next, profile, municipalities, *offline, onAnswer, beforeWaiting, stop);
        return;
    }
    TBoard board;
    std::optional<TProfileLookup> profileLookup;
    if (profile)
        profileLookup.emplace(*profile, offline);
    // The threads come last: however this ends, each is asked to stop and joined before
    // anything it uses goes. A service's client lives on its thread, with its stop token.
    const std::jthread reader = StartedThread(
        [&](const std::stop_token& readerStop) { ReadPoints(readerStop, board, next); });
    const std::jthread reverseWorker = StartedThread([&](const std::stop_token& workerStop) {
        TServiceClient reverse(policy, QStringLiteral("reverse geocoder"), QStringLiteral("ReverseGeocoder"),
                               workerStop);
        ServiceWorker(workerStop, board, reverse, &TPointAnswer::ReverseGeocoderError,
                      [&](TServiceClient& service, const TPointLine& point) {
                          return AskReverse(service, point, municipalities, offline);
                      });
    });
    const std::jthread meshWorker = StartedThread([&](const std::stop_token& workerStop) {
        TServiceClient mesh(policy, QStringLiteral("J-SHIS"), QStringLiteral("GetMeshInfo"), workerStop);
        ServiceWorker(workerStop, board, mesh, &TPointAnswer::MeshError,
                      [&](TServiceClient& service, const TPointLine& point) {
                          return AskMesh(service, point, profileLookup ? &*profileLookup : nullptr, offline);
                      });
    });
    for (;;) {
        TPointAnswer answer;
        {
            std::unique_lock lock(board.Lock);
            const auto ready = [&] {
                return (!board.Entries.empty() && board.Entries.front().ServicesToGo == 0)
                    || (board.InputEnded && board.Entries.empty());
            };
            if (!ready() && beforeWaiting) {
                lock.unlock();
                beforeWaiting();
                lock.lock();
            }
            board.Changed.wait(lock, stop, ready);
            if (stop.stop_requested())
                return;
            if (board.Entries.empty())
                break;
            answer = std::move(board.Entries.front().Answer);
            board.Entries.pop_front();
            ++board.FirstIndex;
            board.Changed.notify_all(); // room for the reader
        }
        onAnswer(answer);
    }
    if (board.InputFailure)
        std::rethrow_exception(board.InputFailure);
}
