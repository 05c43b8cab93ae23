#pragma once

#include <QString>
#include <QStringList>

// The lookup tool's standard streams and command line. Texts are UTF-8 and lines end in LF.

// The arguments after the program name, decoded as the platform passes them.
QStringList CommandLineArguments(int argc, char** argv);

// Keeps the platform from translating line ends on standard input and output.
void UseBinaryStandardStreams();

// Reads the next line of standard input without its CR LF or LF; false at the end of input.
// Answers written so far reach standard output before the read waits for more input, so
// the tool answers each line at once in a conversation and writes in large blocks in a pipe.
bool ReadInputLine(QString& line);

// Takes the lines of ReadInputLine from the file instead of standard input; false (with
// the reason in error) when it cannot be opened.
bool ReadInputFrom(const QString& path, QString& error);

// Writes the text and an LF to standard output.
void WriteOutputLine(const QString& text);

// Hands what standard output holds to the system now, so that nothing written so far is
// lost when the process is interrupted.
void FlushOutput();

// Whether standard error goes to a terminal (where a person reads a progress line).
bool StandardErrorIsTerminal();

// Writes the text to standard error as it is.
void WriteErrorText(const QString& text);
