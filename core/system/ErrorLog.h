#pragma once

#include "core/base/Exception.h"

#include <QString>

#include <exception>

// Appends "yyyymmdd-hhnnss> context:message" (UTF-8, no line end) to HelperError.log in
// AppDirectory; the message is escaped and cut as LogMessageText says. Never fails
// visibly: the entry is lost when AppDirectory is not set yet, when the log is not a
// regular file (a link, a FIFO, a device, a directory), cannot be created or written, or
// stays locked by another writer for 100 ms.
void WriteErrorLog(const QString& context, const QString& message);

// Runs body; a failure it throws ends it, goes to the error log under context and no
// further. The guard of every operation that must never fail visibly.
template <typename Body>
void RunGuarded(const QString& context, Body&& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        WriteErrorLog(context, MessageOf(error));
    }
}
