/*
 * Parses the points command's leading "--" options into TPointOptions, stopping at the first
 * argument that does not start with "--"; the rest become Positional. An unknown, repeated or
 * badly valued option, or one whose value is missing, gives nullopt, with no message. Profile
 * settings go into a local TProfileRequest that is used only when --profile is given, and without
 * it they are refused.
 */
#include "lookup/points/PointOptions.h"

#include "core/text/NumberText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

constexpr double LongestTimeoutSeconds = 600;
constexpr int MostRetries = 10;
constexpr int MostFailuresBeforeGivingUp = 1000000;

std::optional<std::chrono::milliseconds> Timeout(const QString& text)
{
    try {
        const double seconds = TextToNumber<double>(text);
        // Rounded up to whole milliseconds: "1.2345" gives 1234.5, then 1235 ms. NaN fails both
        // comparisons and is refused.
        if (seconds > 0 && seconds <= LongestTimeoutSeconds)
            return std::chrono::milliseconds(std::lround(std::ceil(seconds * 1000)));
    } catch (const TConvertError&) {
    }
    return std::nullopt;
}

// A whole number from 0 to most, written in plain digits.
std::optional<int> Count(const QString& text, int most)
{
    bool ok = false;
    const int count = text.toInt(&ok);
    // Negative counts, counts above most and text toInt rejects all give nullopt.
    if (ok && count >= 0 && count <= most)
        return count;
    return std::nullopt;
}

} // namespace

std::optional<TPointOptions> ParsePointOptions(const QStringList& arguments, TPointFormat defaultFormat)
{
    TPointOptions options;
    options.Format = defaultFormat;
    TProfileRequest profile;
    QSet<QString> seen;
    qsizetype i = 0;
    // Options must come before the positional arguments; a later "--" argument is left to
    // Positional.
    for (; i < arguments.size() && arguments[i].startsWith(QStringLiteral("--")); ++i) {
        const QString& option = arguments[i];
        // Even flags may appear only once: a second --bom fails the whole parse.
        if (seen.contains(option))
            return std::nullopt;
        seen.insert(option);
        // Only recorded in seen; its meaning is decided after the loop.
        if (option == u"--profile")
            continue;
        if (option == u"--bom") {
            options.ByteOrderMark = true;
            continue;
        }
        if (option == u"--no-cache") {
            profile.UseCache = false;
            continue;
        }
        // Every other option takes the next argument as its value, even one starting with "--",
        // and an unknown option also takes one before it is refused below.
        if (++i >= arguments.size())
            return std::nullopt;
        const QString& value = arguments[i];
        if (option == u"--ground-model" || option == u"--hazard-model") {
            const std::optional<TJshisModel> model = option == u"--ground-model" ? GroundModelOf(value)
                                                                                 : HazardModelOf(value);
            if (!model)
                return std::nullopt;
            (option == u"--ground-model" ? profile.Ground : profile.Hazard) = *model;
        } else if (option == u"--format") {
            const std::optional<TPointFormat> format = PointFormatNamed(value);
            if (!format)
                return std::nullopt;
            options.Format = *format;
        } else if (option == u"--input-encoding") {
            options.InputEncoding = InputEncodingNamed(value);
            if (!options.InputEncoding)
                return std::nullopt;
        } else if (option == u"--timeout") {
            const std::optional<std::chrono::milliseconds> timeout = Timeout(value);
            if (!timeout)
                return std::nullopt;
            // The whole request, and the connection within it.
            options.Policy.Timeouts.Request = *timeout;
            // The request limit is set exactly, and the connection limit is only lowered:
            // "--timeout 2" makes it at most 2000 ms.
            options.Policy.Timeouts.Connect = std::min(options.Policy.Timeouts.Connect, *timeout);
        } else if (option == u"--retries") {
            const std::optional<int> retries = Count(value, MostRetries);
            if (!retries)
                return std::nullopt;
            options.Policy.Retries = *retries;
        } else if (option == u"--give-up-after") {
            const std::optional<int> failures = Count(value, MostFailuresBeforeGivingUp);
            if (!failures)
                return std::nullopt;
            options.Policy.GiveUpAfter = *failures;
        } else {
            return std::nullopt;
        }
    }
    // Options that only shape the profile request.
    const bool profileOption = seen.contains(QStringLiteral("--ground-model"))
        || seen.contains(QStringLiteral("--hazard-model")) || seen.contains(QStringLiteral("--no-cache"));
    if (seen.contains(QStringLiteral("--profile"))) {
        // With --profile, CopyLine is replaced by Json when it came from defaultFormat, and
        // refused when --format asked for it.
        if (options.Format == TPointFormat::CopyLine) {
            if (seen.contains(QStringLiteral("--format")))
                return std::nullopt;
            options.Format = TPointFormat::Json;
        }
        options.Profile = profile;
    } else if (profileOption) {
        return std::nullopt; // they mean nothing without a profile: a forgotten --profile
    }
    // Everything from the first non-option argument on, empty when every argument was an option.
    options.Positional = arguments.mid(i);
    return options;
}
