/*
 * Runs a mesh information fetch on a detached thread and lets the UI thread wait for its answer
 * while events keep being handled. The thread and the request share a TShared block through
 * shared_ptr, so the thread can still store its answer after the request is gone. A global counter
 * tracks the fetches still running. Wait either takes the answer under the lock or registers its
 * dispatcher to be woken, then handles events until the answer arrives or stop returns true.
 */
#include "core/MeshInfoRequest.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
std::atomic<int> gTalking{0};
}

struct TMeshInfoRequest::TShared {
    std::mutex Lock;
    std::optional<TMeshInfo> Answer;
    // The dispatcher of a thread that waits right now, woken when the answer arrives.
    QAbstractEventDispatcher* Waiting = nullptr;
};

TMeshInfoRequest::TMeshInfoRequest(float latitude, float longitude, int version, THttpsGet::TTimeouts timeouts)
    : FShared(std::make_shared<TShared>())
{
    // Detached: nobody may have to wait for a stalled service, not even at the program's end.
    ++gTalking;
    std::thread([shared = FShared, latitude, longitude, version, timeouts] {
        TMeshInfo answer = FetchMeshInfo(latitude, longitude, version, timeouts);
        // The counter drops before the answer is stored, so AnyTalking may already be false while
        // Wait has yet to see the answer.
        --gTalking;
        const std::lock_guard lock(shared->Lock);
        shared->Answer = std::move(answer);
        if (shared->Waiting)
            shared->Waiting->wakeUp();
    }).detach();
}

TMeshInfoRequest::~TMeshInfoRequest() = default;

bool TMeshInfoRequest::AnyTalking()
{
    return gTalking.load() > 0;
}

std::optional<QString> TMeshInfoRequest::Wait(const std::function<bool()>& stop)
{
    std::optional<TMeshInfo> answer;
    const auto takeAnswer = [&] {
        const std::lock_guard lock(FShared->Lock);
        answer = FShared->Answer;
        // Registering under the same lock the thread stores under means an answer arriving before
        // processEvents still wakes it.
        FShared->Waiting = answer ? nullptr : QAbstractEventDispatcher::instance();
        return answer.has_value();
    };
    while (!takeAnswer()) {
        // Blocks until an event arrives or the fetching thread calls wakeUp.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (stop()) {
            const std::lock_guard lock(FShared->Lock);
            FShared->Waiting = nullptr;
            return std::nullopt;
        }
    }
    // Only an answer that arrives is logged; a stopped wait logs nothing.
    LogMeshInfoFailure(*answer);
    return answer->Result;
}
