#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a run of the command-line tool gave.
struct TToolRun {
    int ExitCode = -1;
    QString Output;
    QString Errors;
    QByteArray OutputBytes; // as written, a byte order mark included
};

// Runs the tool with the arguments in the folder and the environment, the input on its
// standard input (closed after it), and waits at most timeoutMs for it to end.
TToolRun RunTool(const QStringList& arguments, const QProcessEnvironment& environment, const QString& folder,
                 const QByteArray& input = {}, int timeoutMs = 60000);

// The system's environment with the tool's two services pointed at their stand-ins, whose
// certificates are in caFile, and a locale that writes UTF-8 and plain English.
QProcessEnvironment StandInEnvironment(const QString& jshisUrl, const QString& gsiUrl, const QString& caFile);
