/*
 * Hands answers from one thread to another under one mutex. Each side flags its own wait so the
 * other notifies only then, and Take swaps out the whole vector at once.
 */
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
    // Wakes the taker only once enough answers are there: 1 while it waits for any, 256 during its
    // short wait.
    if (FTakerWaitsFor != 0 && FAnswers.size() >= FTakerWaitsFor)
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

bool TAnswerQueue::Take(std::vector<TPointAnswer>& into, const std::stop_token& stop,
                        const std::function<void()>& beforeWaiting)
{
    std::unique_lock lock(FLock);
    if (FAnswers.empty() && !FEnded) {
        if (beforeWaiting) {
            lock.unlock();
            beforeWaiting();
            lock.lock();
        }
        FTakerWaitsFor = 1;
        FChanged.wait(lock, stop, [&] { return !FAnswers.empty() || FEnded; });
    }
    // When some answers are held but fewer than 256, waits up to a millisecond for a fuller batch
    // unless ended or stopped.
    if (!FEnded && FAnswers.size() < Gathered && !stop.stop_requested()) {
        FTakerWaitsFor = Gathered;
        FChanged.wait_for(lock, stop, Moment, [&] { return FAnswers.size() >= Gathered || FEnded; });
    }
    FTakerWaitsFor = 0;
    if (stop.stop_requested())
        return false;
    // Since into arrives empty, the swap hands over every answer and leaves the queue empty.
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
