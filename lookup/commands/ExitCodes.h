#pragma once

// sondrava-lookup's exit codes, one scheme for every subcommand (its --help lists them).

constexpr int SuccessExitCode = 0;

// A service request failed (mesh, info, point; for points: some point), or standard input
// or output did. The reason is on standard error.
constexpr int FailureExitCode = 1;

// A command line the tool does not understand.
constexpr int UsageExitCode = 2;

// points ended by a signal (SIGINT, SIGTERM) after writing whole lines: 128 and the signal's
// number (130, 143), as a shell reports a program that the signal ended.
constexpr int SignalExitCode(int signal)
{
    return 128 + signal;
}
