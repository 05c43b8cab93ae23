#pragma once

// sondrava-lookup's exit codes, one scheme for every subcommand (its --help lists them).

constexpr int SuccessExitCode = 0;

// A service request failed (mesh, info, point; for points: some point), or standard input
// or output did. The reason is on standard error.
constexpr int FailureExitCode = 1;

// A command line the tool does not understand.
constexpr int UsageExitCode = 2;
