/*
 * Runs point for the single point given as LAT LON. Options are parsed as for points, with the
 * copy line as the default format, and --input-encoding is refused. The point is passed to
 * LookUpPoints through a source that yields it once. The answer callback writes the optional byte
 * order mark, the header for the format and the answer line, then each written error. Exit 1 means
 * the answer had errors, 2 a bad command line, and other std::exceptions also end in 1.
 */
#include "core/base/Exception.h"
#include "lookup/commands/Subcommands.h"
#include "lookup/console/Console.h"
#include "lookup/points/PointOptions.h"

int RunPoint(const QStringList& arguments)
{
    std::optional<TPointOptions> options = ParsePointOptions(arguments, TPointFormat::CopyLine);
    // The point is on the command line: there is no input whose encoding could be named.
    if (!options || options->Positional.size() != 2 || options->InputEncoding)
        return UsageError();
    if (options->Profile) {
        // Cache refusals of the profile are reported on standard error but do not fail the run.
        options->Profile->OnCacheRefused = [](const QString& why) {
            WriteErrorText(QStringLiteral("sondrava-lookup point: %1\n").arg(why));
        };
    }
    TPointLine point;
    QString error;
    // ReadCoordinates fills either the point or the error text.
    if (!ReadCoordinates(options->Positional[0], options->Positional[1], point, error)) {
        // The command line holds the point: a bad one is a usage error.
        WriteErrorText(QStringLiteral("sondrava-lookup point: %1\n").arg(error));
        return UsageExitCode;
    }
    try {
        const TMunicipalityAreas municipalities;
        TOfflineSources offline(options->Source, options->DataFolder, municipalities);
        bool failed = false;
        // The copy captures the point. given turns true on the first call, so later calls return
        // nullopt and the lookup ends after one point.
        const auto onlyThePoint = [point, given = false](const std::stop_token&) mutable -> std::optional<TPointLine> {
            if (std::exchange(given, true))
                return std::nullopt;
            return point;
        };
        LookUpPoints(onlyThePoint, options->Policy, options->Profile, municipalities, &offline,
                     [&](const TPointAnswer& answer) {
                         // The byte order mark and header are written inside the callback, so they
                         // appear only if an answer comes.
                         if (options->ByteOrderMark)
                             WriteOutputText(ByteOrderMark);
                         const QString header = PointHeaderLine(options->Format, options->Profile.has_value());
                         if (!header.isEmpty())
                             WriteOutputLine(header);
                         WriteOutputLine(PointAnswerLine(answer, options->Format, options->Profile.has_value()));
                         for (const QString& written : WrittenErrors(answer))
                             WriteErrorText(QStringLiteral("sondrava-lookup point: %1\n").arg(written));
                         // Only one answer is expected, so this assignment decides the exit code.
                         failed = !answer.Errors().isEmpty();
                     });
        return failed ? FailureExitCode : SuccessExitCode;
    } catch (const TConsoleError&) {
        // Console errors pass through unchanged and are not turned into a point failure message.
        throw;
    } catch (const std::exception& failure) {
        WriteErrorText(QStringLiteral("sondrava-lookup point: %1\n").arg(MessageOf(failure)));
        return FailureExitCode;
    }
}
