#pragma once

#include <QString>

// The longest message an error log entry carries, in UTF-16 code units after escaping.
constexpr qsizetype MaxLogMessageLength = 1024;

// Marks a message that was cut to MaxLogMessageLength.
inline constexpr char16_t LogMessageCutMark[] = u"…[cut]";

// A message as one readable log record, whatever text from outside it carries (status
// lines, transport errors, texts from the page): every control character (C0, DEL, C1)
// is written as "\xNN", and so is a ">" that closes a run looking like an entry's
// timestamp ("yyyymmdd-hhnnss"), so that no message can pass for the start of another
// entry. A message longer than MaxLogMessageLength is cut there, never inside an escape
// or a surrogate pair, and ends with LogMessageCutMark.
QString LogMessageText(const QString& message);
