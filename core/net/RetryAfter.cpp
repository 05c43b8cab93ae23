#include "core/net/RetryAfter.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// More than a year: a caller caps its waits far below this anyway.
constexpr qint64 LongestDelaySeconds = 400LL * 24 * 60 * 60;

bool IsDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int MonthOf(const QString& name)
{
    static const QStringList Months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return int(Months.indexOf(name)) + 1;
}

// An HTTP date in any of its three forms, always in GMT: built from its fields as UTC, never
// through the local time zone, where an hour that a change to daylight saving time skips
// does not exist.
QDateTime HttpDate(const QString& text, const QDateTime& now)
{
    // Sun, 06 Nov 1994 08:49:37 GMT (IMF-fixdate, the form senders must write)
    static const QRegularExpression Fixdate(QRegularExpression::anchoredPattern(
        u"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), ([0-9]{2}) ([A-Z][a-z]{2}) ([0-9]{4}) ([0-9]{2}):([0-9]{2}):([0-9]{2}) GMT"));
    // Sunday, 06-Nov-94 08:49:37 GMT (RFC 850)
    static const QRegularExpression Rfc850(QRegularExpression::anchoredPattern(
        u"(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), ([0-9]{2})-([A-Z][a-z]{2})-([0-9]{2}) "
        u"([0-9]{2}):([0-9]{2}):([0-9]{2}) GMT"));
    // Sun Nov  6 08:49:37 1994 (asctime)
    static const QRegularExpression Asctime(QRegularExpression::anchoredPattern(
        u"(Mon|Tue|Wed|Thu|Fri|Sat|Sun) ([A-Z][a-z]{2}) ( ?[0-9]|[0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2}) ([0-9]{4})"));
    int year = 0;
    int month = 0;
    int day = 0;
    QStringList clock;
    if (const QRegularExpressionMatch m = Fixdate.match(text); m.hasMatch()) {
        day = m.captured(2).toInt();
        month = MonthOf(m.captured(3));
        year = m.captured(4).toInt();
        clock = {m.captured(5), m.captured(6), m.captured(7)};
    } else if (const QRegularExpressionMatch m = Rfc850.match(text); m.hasMatch()) {
        day = m.captured(2).toInt();
        month = MonthOf(m.captured(3));
        // A two-digit year more than 50 years ahead is of the century before.
        year = now.date().year() / 100 * 100 + m.captured(4).toInt();
        if (year > now.date().year() + 50)
            year -= 100;
        clock = {m.captured(5), m.captured(6), m.captured(7)};
    } else if (const QRegularExpressionMatch m = Asctime.match(text); m.hasMatch()) {
        month = MonthOf(m.captured(2));
        day = m.captured(3).trimmed().toInt();
        year = m.captured(7).toInt();
        clock = {m.captured(4), m.captured(5), m.captured(6)};
    } else {
        return {};
    }
    const QDate date(year, month, day);
    const QTime time(clock[0].toInt(), clock[1].toInt(), clock[2].toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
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
    const QDateTime date = HttpDate(text, now.toUTC());
    if (!date.isValid())
        return std::nullopt;
    // Rounded up: a date is asked for to the second, and waiting a moment less is too little.
    const qint64 milliseconds = now.msecsTo(date);
    return std::chrono::seconds(std::clamp<qint64>((milliseconds + 999) / 1000, 0, LongestDelaySeconds));
}
