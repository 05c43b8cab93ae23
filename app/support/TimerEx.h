#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// A one-shot timer with a thread of its own that only measures time: each tick runs on the
// thread that created the timer (the UI thread) while the timer thread waits for it, so ticks
// never overlap. The tick disarms the timer; the callback arms it again by setting Enabled.
class TTimerEx : public QThread {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TTimerEx(TNotifyEvent OnTimer);
    // Stops the thread. A tick still waiting for the UI thread is dropped; returns within
    // one check period.
    ~TTimerEx() override;

    // Requested state and interval in milliseconds; taken over at the next check.
    std::atomic<bool> Enabled{false};
    std::atomic<std::int32_t> Interval{1000};

    static constexpr std::chrono::milliseconds CheckPeriod{100};

protected:
    void run() override;

private:
    struct THandOver;

    bool Check();
    bool Fire();

    std::int32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
    std::optional<std::chrono::steady_clock::time_point> FEndTime;
    bool FEnabled = false;

    std::shared_ptr<THandOver> FHandOver;
    std::unique_ptr<QObject> FUiContext; // runs the ticks in the creating thread
};
