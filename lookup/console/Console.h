#pragma once

#include "core/base/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// The lookup tool's standard streams and command line. Output is UTF-8, its lines end in LF;
// input lines are handed over as bytes, for the command to decode (TInputLineDecoder).

// Standard input or output failed; the message says which and why.
class TConsoleError : public TException {
public:
    using TException::TException;
};

// The longest input line that is answered, in bytes without its line end.
constexpr qsizetype MaxInputLineSize = 64 * 1024;

// The arguments after the program name, decoded as the platform passes them.
QStringList CommandLineArguments(int argc, char** argv);

// Keeps the platform from translating line ends on standard input and output, and keeps a
// standard stream that was closed at start unusable: no file the tool opens later can take
// its place and receive its output.
void PrepareStandardStreams();

enum class TInputLine {
    Line,
    TooLong, // longer than MaxInputLineSize: skipped, not kept; the text is empty
    End,
};

// Standard input reads from the file from now on; false (with the reason in error) when it
// cannot be opened.
bool ReadInputFrom(const QString& path, QString& error);

// Reads the next line of standard input without its line end: LF, CR LF or a lone CR.
// Line ends are found in the bytes, which is sound for UTF-8 and CP932 alike: neither uses
// the bytes of CR or LF inside a character.
// One thread reads; others may write output meanwhile. A wait for input ends when stop is
// requested, with a TConsoleError.
// Answers written so far reach standard output before the read waits for more input, so
// the tool answers each line at once in a conversation and writes in large blocks in a
// pipe. Throws TConsoleError when standard input or output fails.
TInputLine ReadInputLine(QByteArray& line, const std::stop_token& stop = {});

// The bytes of standard input taken so far: up to the end of the last line that
// ReadInputLine gave, its line end included.
qint64 InputBytesRead();

// The size of standard input when it is a regular file (whose end is known), else nothing.
std::optional<qint64> InputFileSize();

// Written first with --bom: tells a spreadsheet that the output is UTF-8.
inline constexpr QChar ByteOrderMark = u'\uFEFF';

// Writes the text to standard output as it is, buffered. Throws TConsoleError when
// standard output fails.
void WriteOutputText(const QString& text);

// Writes the text and an LF to standard output, buffered. Throws TConsoleError when
// standard output fails.
void WriteOutputLine(const QString& text);

// Writes what is buffered for standard output. Throws TConsoleError when that fails.
void FlushOutput();

// Writes the text to standard error as it is; a failure there has nowhere to be told.
void WriteErrorText(const QString& text);

// Whether standard error goes to a terminal (where a person reads a progress line).
bool StandardErrorIsTerminal();
