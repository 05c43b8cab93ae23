/*
 * Parses the leading "--NAME VALUE" pairs of the point commands into an output format, a time-out
 * and a retry count, and leaves the rest as positional arguments. Each value is checked against
 * its range here. An unknown, repeated or valueless option, or a value out of range, makes the
 * whole parse fail.
 */
#include "lookup/PointOptions.h"

#include "core/NumberText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Upper bounds for --timeout, in seconds, and for --retries.
constexpr double LongestTimeoutSeconds = 600;
constexpr int MostRetries = 10;

std::optional<std::chrono::milliseconds> Timeout(const QString& text)
{
    try {
        const double seconds = TextToNumber<double>(text);
        // Zero, negative, or above 600 s is refused. Seconds become whole milliseconds rounded up:
        // 0.0004 gives 1 ms, 2.5 gives 2500 ms.
        if (seconds > 0 && seconds <= LongestTimeoutSeconds)
            return std::chrono::milliseconds(std::lround(std::ceil(seconds * 1000)));
    } catch (const TConvertError&) {
    }
    return std::nullopt;
}

std::optional<int> Retries(const QString& text)
{
    bool ok = false;
    // A value toInt cannot read, a negative one or one above 10 is refused: "3" gives 3, "11"
    // gives nothing.
    const int retries = text.toInt(&ok);
    if (ok && retries >= 0 && retries <= MostRetries)
        return retries;
    return std::nullopt;
}

} // namespace

std::optional<TPointOptions> ParsePointOptions(const QStringList& arguments, TPointFormat defaultFormat)
{
    TPointOptions options{defaultFormat, {}, {}};
    QSet<QString> seen;
    qsizetype i = 0;
    // Options are taken two arguments at a time while the argument starts with "--". The first one
    // that does not ends them, so "-35.6" stays positional.
    for (; i < arguments.size() && arguments[i].startsWith(QStringLiteral("--")); i += 2) {
        const QString& option = arguments[i];
        // An option with nothing after it, or one given twice, fails the parse.
        if (i + 1 >= arguments.size() || seen.contains(option))
            return std::nullopt;
        seen.insert(option);
        const QString& value = arguments[i + 1];
        if (option == u"--format") {
            const std::optional<TPointFormat> format = PointFormatNamed(value);
            if (!format)
                return std::nullopt;
            options.Format = *format;
        } else if (option == u"--timeout") {
            const std::optional<std::chrono::milliseconds> timeout = Timeout(value);
            if (!timeout)
                return std::nullopt;
            // The whole request, and the connection within it.
            options.Policy.Timeouts.Request = *timeout;
            // The connect limit is lowered to the request limit when it is larger, never raised:
            // with --timeout 5, a connect limit above 5 s becomes 5 s.
            options.Policy.Timeouts.Connect = std::min(options.Policy.Timeouts.Connect, *timeout);
        } else if (option == u"--retries") {
            const std::optional<int> retries = Retries(value);
            if (!retries)
                return std::nullopt;
            options.Policy.Retries = *retries;
        } else {
            return std::nullopt;
        }
    }
    // Everything from the first non-option on; mid gives an empty list when nothing is left.
    options.Positional = arguments.mid(i);
    return options;
}
