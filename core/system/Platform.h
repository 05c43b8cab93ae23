#pragma once

#include <QByteArray>
#include <QString>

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
