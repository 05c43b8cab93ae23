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

// Writes the text and an LF to standard output.
void WriteOutputLine(const QString& text);

// Writes the text to standard error as it is.
void WriteErrorText(const QString& text);
