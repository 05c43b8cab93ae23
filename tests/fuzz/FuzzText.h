#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Turns fuzz bytes into a text: an even first byte reads the rest as Latin-1 (so that
// escapes and separators are easy to reach), an odd one as UTF-16 code units (so that
// every code unit, lone surrogates included, can occur).
inline QString FuzzText(const uint8_t* data, size_t size)
{
    if (size == 0)
        return QString();
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    if (data[0] % 2 == 0)
        return QString::fromLatin1(rest, qsizetype(length));
    QString text(qsizetype(length / 2), Qt::Uninitialized);
    std::memcpy(text.data(), rest, (length / 2) * sizeof(char16_t));
    return text;
}

// A broken invariant is a crash that libFuzzer keeps.
#define FUZZ_ASSERT(condition)                                                                                         \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            std::abort();                                                                                              \
    } while (false)
