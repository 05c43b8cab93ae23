#include "app/support/MeshInfoRequest.h"

#include "core/base/Exception.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The threads of the requests. A thread counts as talking until it has ended, clean-up of
// its thread-local state included: only then can the process's own clean-up at exit no
// longer pull the TLS library's state away under it. Finished threads are joined whenever
// the list is looked at, so it holds only threads at work and a few that just finished.
class TRequestThreads {
public:
    // Runs work on a thread of its own; throws, keeping nothing, when the thread cannot start.
    void Start(std::function<void()> work)
    {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        const std::lock_guard lock(FLock);
        JoinFinished();
        FThreads.reserve(FThreads.size() + 1); // so that keeping the started thread cannot fail
        FThreads.push_back({std::thread([work = std::move(work), finished]() mutable {
                                work();
                                // What the work holds (the answer's shared state) goes before
                                // the thread says it is done.
                                work = nullptr;
                                finished->store(true);
                            }),
                            finished});
    }

    bool AnyTalking()
    {
        const std::lock_guard lock(FLock);
        JoinFinished();
        return !FThreads.empty();
    }

    // At the end of a process that did not wait for them: threads still at work are left to
    // themselves, as the process's end takes them.
    ~TRequestThreads()
    {
        for (TThread& thread : FThreads) {
            if (thread.Finished->load())
                thread.Thread.join();
            else
                thread.Thread.detach();
        }
    }

private:
    struct TThread {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Finished;
    };

    // A finished thread has only its ending left, which never waits for anything.
    void JoinFinished()
    {
        std::erase_if(FThreads, [](TThread& thread) {
            if (!thread.Finished->load())
                return false;
            thread.Thread.join();
            return true;
        });
    }

    std::mutex FLock;
    std::vector<TThread> FThreads;
};

TRequestThreads& RequestThreads()
{
    static TRequestThreads threads;
    return threads;
}

} // namespace

struct TMeshInfoRequest::TShared {
    std::mutex Lock;
    std::optional<TMeshInfo> Answer;
    // The dispatcher of a thread that waits right now, woken when the answer arrives.
    QAbstractEventDispatcher* Waiting = nullptr;
};

TMeshInfoRequest::TMeshInfoRequest(float latitude, float longitude, int version, THttpsGet::TTimeouts timeouts)
    : FShared(std::make_shared<TShared>())
{
    // Nobody waits for the thread: not the request's owner, who may abandon a stalled
    // service, and not the program's end (AnyTalking).
    RequestThreads().Start([shared = FShared, latitude, longitude, version, timeouts] {
        TMeshInfo answer;
        try {
            answer = FetchMeshInfo(latitude, longitude, version, timeouts);
        } catch (const std::exception& failure) {
            // Only exhausted memory gets here; the waiter logs it as any failed request.
            answer = {QStringLiteral("error"), MessageOf(failure)};
        }
        const std::lock_guard lock(shared->Lock);
        shared->Answer = std::move(answer);
        if (shared->Waiting)
            shared->Waiting->wakeUp();
    });
}

TMeshInfoRequest::~TMeshInfoRequest() = default;

bool TMeshInfoRequest::AnyTalking()
{
    return RequestThreads().AnyTalking();
}

std::optional<QString> TMeshInfoRequest::Wait(const std::function<bool()>& stop)
{
    std::optional<TMeshInfo> answer;
    const auto takeAnswer = [&] {
        const std::lock_guard lock(FShared->Lock);
        answer = FShared->Answer;
        FShared->Waiting = answer ? nullptr : QAbstractEventDispatcher::instance();
        return answer.has_value();
    };
    while (!takeAnswer()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (stop()) {
            const std::lock_guard lock(FShared->Lock);
            FShared->Waiting = nullptr;
            return std::nullopt;
        }
    }
    LogMeshInfoFailure(*answer);
    return answer->Result;
}
