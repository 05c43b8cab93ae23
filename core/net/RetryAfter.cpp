#include "core/net/RetryAfter.h"

#include <QLocale>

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
    // The one form of date HTTP senders must write (IMF-fixdate), always in GMT.
    QDateTime date = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!date.isValid())
        return std::nullopt;
    date.setTimeSpec(Qt::UTC);
    // Rounded up: a date is asked for to the second, and waiting a moment less is too little.
    const qint64 milliseconds = now.msecsTo(date);
    return std::chrono::seconds(std::clamp<qint64>((milliseconds + 999) / 1000, 0, LongestDelaySeconds));
}
