#pragma once

#include "lookup/points/PointLookup.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>

// Answers handed from one thread to the next, in order. The putting thread waits while the
// queue is full, the taking one while it is empty; each wakes the other only when it waits,
// so that a long run of answers costs a lock per answer and few wake-ups.
class TAnswerQueue {
public:
    // Adds the answer; false when stop was requested first (the answer is then dropped).
    bool Put(TPointAnswer&& answer, const std::stop_token& stop);

    // No more answers come; failure (when given) is why they ended early.
    void End(std::exception_ptr failure = nullptr);

    // Moves every answer there is into into (which is empty), waiting for one; calls
    // beforeWaiting (when given) before it waits. False when the answers have ended and
    // all were taken, or when stop was requested.
    bool Take(std::deque<TPointAnswer>& into, const std::stop_token& stop,
              const std::function<void()>& beforeWaiting = {});

    // Why the answers ended early, once they have ended; null when they ran out.
    std::exception_ptr Failure();

private:
    static constexpr std::size_t Capacity = 4096;

    std::mutex FLock;
    std::condition_variable_any FChanged;
    std::deque<TPointAnswer> FAnswers;
    bool FEnded = false;
    bool FTakerWaits = false;
    bool FPutterWaits = false;
    std::exception_ptr FFailure;
};
