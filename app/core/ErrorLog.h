#pragma once

#include <QString>

// Appends "yyyymmdd-hhnnss> context:message" (UTF-8, no line end) to HelperError.log
// in AppDirectory. Never fails visibly: an entry that cannot be written is lost.
void WriteErrorLog(const QString& context, const QString& message);
