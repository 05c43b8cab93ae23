#pragma once

#include <memory>
#include <stop_token>

// While one lives, the signals that ask a program to end (SIGINT and SIGTERM; on Windows
// Ctrl+C, Ctrl+Break and closing the console) do not end the process at once: the first
// requests a stop of the given source, so that the work ends between two whole lines of
// output; a second one ends the process at once, for a person who will not wait. Made on the
// thread that runs the work, before any thread it should cover is started.
class TStopSignals {
public:
    explicit TStopSignals(std::stop_source stop);
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The signal that asked to stop (SIGINT or SIGTERM), 0 while none has.
    int Received() const;

    struct TState;

private:
    std::unique_ptr<TState> FState;
};
