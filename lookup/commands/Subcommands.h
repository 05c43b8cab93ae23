#pragma once

#include "lookup/commands/ExitCodes.h"

#include <QStringList>
#include <QStringView>

// One subcommand of sondrava-lookup. Run gets the arguments after the subcommand's name,
// writes its answers to standard output and returns the process's exit code.
struct TSubcommand {
    QStringView Name;
    QStringView Arguments; // as the usage text shows them
    const char* Summary;   // in English, translated where it is shown
    int (*Run)(const QStringList& arguments);
};

// The subcommand of that name, or none.
const TSubcommand* FindSubcommand(QStringView name);

// The text of --help: the usage of every subcommand, the exit codes, the log.
QString HelpText();

// The text of SUBCOMMAND --help: that subcommand's usage and what it does.
QString SubcommandHelpText(const TSubcommand& subcommand);

// Writes the help text to standard error; returns UsageExitCode.
int UsageError();

// The subcommands, one file each.
int RunArea(const QStringList& addresses);
int RunMesh(const QStringList& arguments);
int RunInfo(const QStringList& arguments);
int RunPoint(const QStringList& arguments);
int RunPoints(const QStringList& arguments);
