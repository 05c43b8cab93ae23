#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

// The few operating-system calls the core needs; one implementation file per platform.

enum class TAppendResult {
    Written,
    Locked, // another writer has the file; trying again later may succeed
    Failed,
};

// Appends bytes at the end of a regular file, creating it (but never its directory) if
// missing. Never follows a symbolic link, never waits for a FIFO or device to open, and
// writes to nothing but a regular file. While writing, no other process may write the
// file; if one already does, nothing is written and the result is Locked.
TAppendResult AppendToRegularFile(const QString& path, const QByteArray& bytes);

// The whole content of a regular file of at most maxSize bytes (symbolic links are
// followed). Anything else -- a FIFO, a device, a directory, a larger file -- fails at
// once with a TException whose message names the path; so does a file that cannot be read.
QByteArray ReadSmallRegularFile(const QString& path, qsizetype maxSize);

// Memory in blocks of LargeBlockSize, aligned to it, for data kept for a whole run and read at
// random: where the system has large pages, it is asked to use them, so that lookups spread
// over a hundred megabytes do not each wait for an address translation. size is a multiple
// of LargeBlockSize; nullptr when there is no memory. Freed by FreeLargeBlocks only.
constexpr std::size_t LargeBlockSize = std::size_t(2) << 20;
void* AllocateLargeBlocks(std::size_t size);
void FreeLargeBlocks(void* memory);

// Asks the processor to bring the memory at address into its cache, without waiting for it:
// a lookup that reads it a little later then need not wait either. Only a hint.
inline void PrefetchForReading(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
    static_cast<void>(address);
#endif
}
