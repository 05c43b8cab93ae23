#pragma once

#include <QByteArray>
#include <QString>

// The few operating-system calls the core needs; one implementation file per platform.

// Appends bytes at the end of the file, creating it (but never its directory) if missing.
// While writing, no other process may write the file; if one already does, nothing is
// written. Returns whether the bytes were written.
bool AppendToFileExclusively(const QString& path, const QByteArray& bytes);
