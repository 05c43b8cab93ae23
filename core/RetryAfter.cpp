#include "core/RetryAfter.h"

#include <algorithm>

namespace {

// More than a year: a caller caps its waits far below this anyway.
constexpr qint64 LongestDelaySeconds = 400LL * 24 * 60 * 60;

bool IsDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::optional<std::chrono::seconds> RetryAfterDelay(const QString& value, const QDateTime& now)
{
    const QString text = value.trimmed();
    if (IsDigits(text)) {
        // Read digit by digit, stopping at the bound: no count of digits can overflow.
        qint64 seconds = 0;
        for (const QChar c : text) {
            seconds = std::min(seconds * 10 + (c.unicode() - u'0'), LongestDelaySeconds);
        }
        return std::chrono::seconds(seconds);
    }
    const QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    return std::chrono::seconds(std::clamp<qint64>(now.secsTo(date), 0, LongestDelaySeconds));
}
