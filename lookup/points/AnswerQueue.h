#pragma once

#include "lookup/points/PointLookup.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

// Answers handed from one thread to the next, in order. The putting thread waits while the
// queue is full, the taking one while it is empty; each wakes the other only when it waits.
// A taker that finds a few answers only waits a moment for more: a long run of answers then
// costs a lock per answer and a wake-up per hundreds, and a line typed at a terminal is
// answered a millisecond later at most.
class TAnswerQueue {
public:
    // Adds the answer; false when stop was requested first (the answer is then dropped).
    bool Put(TPointAnswer&& answer, const std::stop_token& stop);

    // No more answers come; failure (when given) is why they ended early.
    void End(std::exception_ptr failure = nullptr);

    // Moves the answers there are into into (which is empty), waiting for one; calls
    // beforeWaiting (when given) before it waits. False when the answers have ended and
    // all were taken, or when stop was requested.
    bool Take(std::vector<TPointAnswer>& into, const std::stop_token& stop,
              const std::function<void()>& beforeWaiting = {});

    // Why the answers ended early, once they have ended; null when they ran out.
    std::exception_ptr Failure();

private:
    static constexpr std::size_t Capacity = 4096;
    static constexpr std::size_t Gathered = 256; // answers a taker waits a moment for
    static constexpr std::chrono::milliseconds Moment{1};

    std::mutex FLock;
    std::condition_variable_any FChanged;
    std::vector<TPointAnswer> FAnswers;
    bool FEnded = false;
    std::size_t FTakerWaitsFor = 0; // answers that wake the taker; 0: it does not wait
    bool FPutterWaits = false;
    std::exception_ptr FFailure;
};
