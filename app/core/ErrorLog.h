#pragma once

#include <QString>

// Appends "yyyymmdd-hhnnss> context:message" (UTF-8, no line end) to HelperError.log in
// AppDirectory; the message is escaped and cut as LogMessageText says. Never fails
// visibly: the entry is lost when the log is not a regular file (a link, a FIFO, a
// device, a directory), cannot be created or written, or stays locked by another writer
// for 100 ms.
void WriteErrorLog(const QString& context, const QString& message);
