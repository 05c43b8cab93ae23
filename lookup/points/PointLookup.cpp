#include "lookup/points/PointLookup.h"

#include "lookup/points/OfflineLookup.h"
#include "lookup/points/PointServices.h"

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
                  const TMunicipalityAreas& municipalities, TOfflineSources* offline,
                  const std::function<void(const TPointAnswer&)>& onAnswer, const std::function<void()>& beforeWaiting)
{
    if (offline && offline->Mode() == TSourceMode::Offline) {
        LookUpPointsOffline(next, profile, municipalities, *offline, onAnswer, beforeWaiting);
        return;
    }
    const auto board = std::make_shared<TBoard>(next);
    TServiceClient reverse(policy, QStringLiteral("reverse geocoder"), QStringLiteral("ReverseGeocoder"));
    TServiceClient mesh(policy, QStringLiteral("J-SHIS"), QStringLiteral("GetMeshInfo"));
    std::thread reader(ReadPoints, board);
    std::thread reverseWorker([&] {
        ServiceWorker(*board, reverse, &TPointAnswer::ReverseGeocoderError,
                      [&](TServiceClient& service, const TPointLine& point) {
                          return AskReverse(service, point, municipalities, offline);
                      });
    });
    std::optional<TProfileLookup> profileLookup;
    if (profile)
        profileLookup.emplace(*profile, offline);
    std::thread meshWorker([&] {
        ServiceWorker(*board, mesh, &TPointAnswer::MeshError, [&](TServiceClient& service, const TPointLine& point) {
            return AskMesh(service, point, profileLookup ? &*profileLookup : nullptr, offline);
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
