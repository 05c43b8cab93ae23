/*
 * Reads and writes UTF-8 lines on the C++ standard streams, which are unsynced from C stdio on
 * first use. Output stays buffered until input has nothing waiting or FlushOutput is called.
 * ReadInputFrom points standard input at a file for the rest of the process.
 */
#include "Console.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

// The standard streams buffer on their own, apart from C stdio; set up once before first use.
void UnsyncStandardStreams()
{
    // A function-local static runs its initializer once, even when several threads call it.
    static const bool unsynced = [] {
        std::ios_base::sync_with_stdio(false);
        std::cin.tie(nullptr);
        return true;
    }();
    Q_UNUSED(unsynced);
}

} // namespace

bool ReadInputLine(QString& line)
{
    UnsyncStandardStreams();
    // Nothing buffered means the read may block, so the answers written so far are sent first.
    if (std::cin.rdbuf()->in_avail() <= 0)
        std::cout.flush();
    std::string bytes;
    if (!std::getline(std::cin, bytes))
        return false;
    // A CR left over from CR LF input is dropped.
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    line = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return true;
}

bool ReadInputFrom(const QString& path, QString& error)
{
    UnsyncStandardStreams();
    // Lives to the end of the process: standard input reads from it from now on.
    static std::unique_ptr<std::ifstream> file;
    auto opened = std::make_unique<std::ifstream>(std::filesystem::path(path.toStdU16String()),
                                                  std::ios::in | std::ios::binary);
    if (!opened->is_open()) {
        error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    // Standard input switches to the new buffer before the move destroys the previous file, if
    // there is one.
    std::cin.rdbuf(opened->rdbuf());
    file = std::move(opened);
    return true;
}

void WriteOutputLine(const QString& text)
{
    UnsyncStandardStreams();
    const QByteArray bytes = text.toUtf8();
    std::cout.write(bytes.constData(), std::streamsize(bytes.size()));
    std::cout.put('\n');
}

void FlushOutput()
{
    std::cout.flush();
}

void WriteErrorText(const QString& text)
{
    UnsyncStandardStreams();
    const QByteArray bytes = text.toUtf8();
    std::cerr.write(bytes.constData(), std::streamsize(bytes.size()));
    std::cerr.flush();
}
