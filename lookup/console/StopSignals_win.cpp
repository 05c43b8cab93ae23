#include "lookup/console/StopSignals.h"

#include <atomic>
#include <csignal>

#include <windows.h>

// The console's control handler runs on a thread of its own that the system starts, so it
// may request the stop directly.
struct TStopSignals::TState {
    std::stop_source Stop;
    std::atomic<int> Received{0};
};

namespace {

std::atomic<TStopSignals::TState*> Current{nullptr};

BOOL WINAPI OnControl(DWORD event)
{
    TStopSignals::TState* state = Current.load();
    if (!state)
        return FALSE;
    const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    if (state->Received.exchange(signal) != 0)
        return FALSE; // a second one: the system's default, the end of the process
    state->Stop.request_stop();
    return TRUE;
}

} // namespace

TStopSignals::TStopSignals(std::stop_source stop) : FState(std::make_unique<TState>())
{
    FState->Stop = std::move(stop);
    Current.store(FState.get());
    SetConsoleCtrlHandler(OnControl, TRUE);
}

TStopSignals::~TStopSignals()
{
    SetConsoleCtrlHandler(OnControl, FALSE);
    Current.store(nullptr);
}

int TStopSignals::Received() const
{
    return FState->Received.load();
}
