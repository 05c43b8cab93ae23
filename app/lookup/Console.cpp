#include "Console.h"

#include <iostream>
#include <string>

namespace {

// The standard streams buffer on their own, apart from C stdio; set up once before first use.
void UnsyncStandardStreams()
{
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
    if (std::cin.rdbuf()->in_avail() <= 0)
        std::cout.flush();
    std::string bytes;
    if (!std::getline(std::cin, bytes))
        return false;
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    line = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return true;
}

void WriteOutputLine(const QString& text)
{
    UnsyncStandardStreams();
    const QByteArray bytes = text.toUtf8();
    std::cout.write(bytes.constData(), std::streamsize(bytes.size()));
    std::cout.put('\n');
}

void WriteErrorText(const QString& text)
{
    UnsyncStandardStreams();
    const QByteArray bytes = text.toUtf8();
    std::cerr.write(bytes.constData(), std::streamsize(bytes.size()));
    std::cerr.flush();
}
