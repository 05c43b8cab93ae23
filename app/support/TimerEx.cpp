#include "app/support/TimerEx.h"

// What the timer thread and a tick handed to the UI thread share. A tick that is still
// queued when the timer goes away finds Stopping set and does nothing.
struct TTimerEx::THandOver {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Stopping = false;
    bool TickPending = false;
    bool TickFailed = false;
};

namespace {

// Runs the tick on the thread it lives in. Everything it uses is made on that thread when
// the timer is created; the timer thread only asks it, by name, to run, and the two meet
// in the hand-over state under its own lock.
class TTickRunner : public QObject {
    Q_OBJECT
public:
    explicit TTickRunner(std::function<void()> tick) : FTick(std::move(tick)) {}
    Q_INVOKABLE void Run() { FTick(); }

private:
    std::function<void()> FTick;
};

} // namespace

TTimerEx::TTimerEx(TNotifyEvent OnTimer) : FOnTimer(std::move(OnTimer)), FHandOver(std::make_shared<THandOver>())
{
    FUiContext = std::make_unique<TTickRunner>([handOver = FHandOver, onTimer = FOnTimer, sender = this] {
        {
            std::lock_guard guard(handOver->Mutex);
            if (handOver->Stopping)
                return;
        }
        bool failed = false;
        try {
            onTimer(sender);
        } catch (...) {
            failed = true;
        }
        {
            std::lock_guard guard(handOver->Mutex);
            handOver->TickPending = false;
            handOver->TickFailed = failed;
        }
        handOver->Changed.notify_all();
    });
}

TTimerEx::~TTimerEx()
{
    {
        std::lock_guard lock(FHandOver->Mutex);
        FHandOver->Stopping = true;
    }
    FHandOver->Changed.notify_all();
    wait();
    // QThread::wait() synchronises through Qt's own primitives, which ThreadSanitizer does
    // not see. Everything the timer thread does happens before its last release of the
    // hand-over lock; taking that lock once more orders it before the memory's next use.
    {
        std::lock_guard lock(FHandOver->Mutex);
    }
    // FUiContext goes next, and with it any tick still queued for the UI thread.
}

void TTimerEx::run()
{
    std::unique_lock lock(FHandOver->Mutex);
    while (!FHandOver->Stopping) {
        lock.unlock();
        const bool goOn = Check();
        lock.lock();
        if (!goOn)
            break;
        FHandOver->Changed.wait_for(lock, CheckPeriod, [this] { return FHandOver->Stopping; });
    }
}

// One check: at most one of interval change, enabled change and firing, in that order.
// Returns false when the timer must stop.
bool TTimerEx::Check()
{
    const std::int32_t interval = Interval.load();
    if (interval != FInterval) {
        FInterval = interval;
        return true;
    }
    const bool enabled = Enabled.load();
    if (enabled != FEnabled) {
        FEnabled = enabled;
        if (FEnabled)
            FEndTime = std::chrono::steady_clock::now() + std::chrono::milliseconds(FInterval);
        else
            FEndTime.reset();
        return true;
    }
    if (FEndTime && std::chrono::steady_clock::now() >= *FEndTime) {
        Enabled = false;
        FEnabled = false;
        FEndTime.reset();
        return Fire();
    }
    return true;
}

// Runs the tick on the UI thread and waits for it. A failure escaping the callback ends the
// timer: no tick fires any more.
bool TTimerEx::Fire()
{
    const std::shared_ptr<THandOver> handOver = FHandOver;
    std::unique_lock lock(handOver->Mutex);
    if (handOver->Stopping)
        return false;
    handOver->TickPending = true;
    // Posting under the lock: the destructor sets Stopping under it too, so nothing is
    // posted to the runner once its destruction has begun.
    QMetaObject::invokeMethod(FUiContext.get(), "Run", Qt::QueuedConnection);
    handOver->Changed.wait(lock, [&] { return !handOver->TickPending || handOver->Stopping; });
    return !handOver->TickFailed && !handOver->Stopping;
}

#include "TimerEx.moc"
