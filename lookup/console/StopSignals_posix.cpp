#include "lookup/console/StopSignals.h"

#include "core/base/Exception.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <pthread.h>
#include <system_error>
#include <thread>

// The signals are blocked on every thread and taken by one thread of their own with
// sigwait: no handler runs in the middle of a write, and what a signal sets off (the stop
// request and the wake-ups it triggers) runs on an ordinary thread.
struct TStopSignals::TState {
    std::stop_source Stop;
    sigset_t Signals;
    sigset_t MaskBefore;
    std::atomic<int> Received{0};
    std::atomic<bool> Closing{false};
    std::thread Watcher;
};

namespace {

void WatchSignals(TStopSignals::TState& state)
{
    for (;;) {
        int signal = 0;
        if (sigwait(&state.Signals, &signal) != 0)
            continue;
        if (state.Closing.load())
            return;
        if (state.Received.exchange(signal) != 0)
            std::_Exit(128 + signal);
        state.Stop.request_stop();
    }
}

} // namespace

TStopSignals::TStopSignals(std::stop_source stop) : FState(std::make_unique<TState>())
{
    FState->Stop = std::move(stop);
    sigemptyset(&FState->Signals);
    sigaddset(&FState->Signals, SIGINT);
    sigaddset(&FState->Signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &FState->Signals, &FState->MaskBefore);
    try {
        FState->Watcher = std::thread(WatchSignals, std::ref(*FState));
    } catch (const std::system_error& failure) {
        pthread_sigmask(SIG_SETMASK, &FState->MaskBefore, nullptr);
        throw TException(QStringLiteral("cannot start a thread: %1").arg(QString::fromLocal8Bit(failure.what())));
    }
}

TStopSignals::~TStopSignals()
{
    // The watcher takes this signal as its own to end by, not as a request to stop.
    FState->Closing.store(true);
    pthread_kill(FState->Watcher.native_handle(), SIGTERM);
    FState->Watcher.join();
    // A signal that came meanwhile is delivered now, and ends the process as it would have.
    pthread_sigmask(SIG_SETMASK, &FState->MaskBefore, nullptr);
}

int TStopSignals::Received() const
{
    return FState->Received.load();
}
