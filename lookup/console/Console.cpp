#include "lookup/console/Console.h"

#include "lookup/console/ConsolePlatform.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>

namespace {

constexpr qsizetype BlockSize = 64 * 1024;

QString ErrnoText()
{
    return QString::fromStdString(std::generic_category().message(errno));
}

struct TInput {
    char Block[BlockSize];
    qsizetype Position = 0;
    qsizetype Size = 0;
    qint64 BytesBeforeBlock = 0; // read before the block now held
    // The last line ended with a CR: an LF right after it belongs to that line end.
    bool AfterCr = false;
};

// Writes all bytes to the stream; false on failure, with errno saying why.
bool WriteStandardStream(TStandardStream stream, const char* data, qsizetype size)
{
    while (size > 0) {
        const qsizetype count = WriteSomeToStandardStream(stream, data, size);
        if (count <= 0) {
            if (count == 0)
                errno = EIO;
            return false;
        }
        data += count;
        size -= count;
    }
    return true;
}

TInput Input;
// Answers may be written on one thread while another reads, and a read writes out what
// is buffered before it waits.
std::mutex OutputLock;
QByteArray Output;

// Writes what is buffered for standard output; the caller holds OutputLock.
void FlushLockedOutput()
{
    if (Output.isEmpty())
        return;
    const bool written = WriteStandardStream(TStandardStream::Output, Output.constData(), Output.size());
    const QString reason = written ? QString() : ErrnoText();
    Output.clear();
    if (!written)
        throw TConsoleError(
            QCoreApplication::translate("sondrava-lookup", "cannot write standard output: %1").arg(reason));
}

// Reads the next block of standard input; false at its end.
bool ReadBlock(const std::stop_token& stop)
{
    FlushOutput();
    qsizetype count = 0;
    do
        count = ReadStandardInput(Input.Block, BlockSize, stop);
    while (count < 0 && errno == EINTR);
    if (count < 0)
        throw TConsoleError(
            QCoreApplication::translate("sondrava-lookup", "cannot read standard input: %1").arg(ErrnoText()));
    Input.BytesBeforeBlock += Input.Size;
    Input.Position = 0;
    Input.Size = count;
    return count > 0;
}

} // namespace

TInputLine ReadInputLine(QByteArray& bytes, const std::stop_token& stop)
{
    bytes.clear();
    bool started = false; // a byte of this line or its line end has been read
    bool tooLong = false;
    for (;;) {
        if (Input.Position == Input.Size && !ReadBlock(stop)) {
            if (!started)
                return TInputLine::End;
            break; // the last line has no line end
        }
        if (Input.AfterCr) {
            Input.AfterCr = false;
            if (Input.Block[Input.Position] == '\n') {
                ++Input.Position;
                continue;
            }
        }
        started = true;
        const char* begin = Input.Block + Input.Position;
        const char* end = Input.Block + Input.Size;
        const char* stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
        // A line over the limit is skipped as it passes, never held whole.
        if (!tooLong && stop - begin > MaxInputLineSize - bytes.size()) {
            tooLong = true;
            bytes = QByteArray();
        }
        if (!tooLong)
            bytes.append(begin, stop - begin);
        Input.Position = stop - Input.Block;
        if (stop != end) {
            Input.AfterCr = *stop == '\r';
            ++Input.Position;
            break;
        }
    }
    return tooLong ? TInputLine::TooLong : TInputLine::Line;
}

qint64 InputBytesRead()
{
    return Input.BytesBeforeBlock + Input.Position;
}

void WriteOutputText(const QString& text)
{
    const std::lock_guard lock(OutputLock);
    Output += text.toUtf8();
    if (Output.size() >= BlockSize)
        FlushLockedOutput();
}

void WriteOutputLine(const QString& text)
{
    WriteOutputText(text + u'\n');
}

void FlushOutput()
{
    const std::lock_guard lock(OutputLock);
    FlushLockedOutput();
}

void WriteErrorText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    WriteStandardStream(TStandardStream::Error, bytes.constData(), bytes.size());
}
