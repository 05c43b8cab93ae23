#pragma once

#include <QString>

// The longest message an error log entry carries, in UTF-16 code units after escaping.
constexpr qsizetype MaxLogMessageLength = 1024;

// Marks a message that was cut to MaxLogMessageLength.
inline constexpr char16_t LogMessageCutMark[] = u"…[cut]";

// A text from outside (status lines, transport errors, values from a service or a proxy,
// texts from the page) made safe for a reader, one rule wherever it is written: the error
// log, standard error, the lookup tool's error column. Every character that could move,
// hide or reorder what a reader sees or break the line is escaped: C0, DEL and C1 as
// "\xNN", U+2028/2029 and the format characters (bidirectional and invisible ones) as
// "\uNNNN" (or "\UNNNNNNNN" beyond the basic plane); so is a ">" that closes a run looking
// like a log entry's timestamp ("yyyymmdd-hhnnss"), so that no message can pass for the
// start of another entry. A text longer than MaxLogMessageLength is cut there, never
// inside an escape or a surrogate pair, and ends with LogMessageCutMark.
QString LogMessageText(const QString& message);
