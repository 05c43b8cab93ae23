#include "lookup/points/AnswerQueue.h"

#include <utility>

bool TAnswerQueue::Put(TPointAnswer&& answer, const std::stop_token& stop)
{
    std::unique_lock lock(FLock);
    if (FAnswers.size() >= Capacity) {
        FPutterWaits = true;
        const bool room = FChanged.wait(lock, stop, [&] { return FAnswers.size() < Capacity; });
        FPutterWaits = false;
        if (!room)
            return false;
    }
    FAnswers.push_back(std::move(answer));
    if (FTakerWaits)
        FChanged.notify_all();
    return true;
}

void TAnswerQueue::End(std::exception_ptr failure)
{
    const std::lock_guard lock(FLock);
    FEnded = true;
    FFailure = std::move(failure);
    FChanged.notify_all();
}

bool TAnswerQueue::Take(std::deque<TPointAnswer>& into, const std::stop_token& stop,
                        const std::function<void()>& beforeWaiting)
{
    std::unique_lock lock(FLock);
    if (FAnswers.empty() && !FEnded) {
        if (beforeWaiting) {
            lock.unlock();
            beforeWaiting();
            lock.lock();
        }
        FTakerWaits = true;
        FChanged.wait(lock, stop, [&] { return !FAnswers.empty() || FEnded; });
        FTakerWaits = false;
    }
    if (stop.stop_requested())
        return false;
    into.swap(FAnswers);
    if (FPutterWaits)
        FChanged.notify_all();
    return !into.empty();
}

std::exception_ptr TAnswerQueue::Failure()
{
    const std::lock_guard lock(FLock);
    return FFailure;
}
