/*
 * Runs the points subcommand. It switches the input to a file when one is named and reads every
 * input line into point lines. Both services are then asked about them, and one result line is
 * written per point and flushed at once. A progress line on standard error is cleared before each
 * result and redrawn after it. The exit code tells whether any answer carried an error. Console
 * errors are passed on; other failures are reported and end the run with the failure code.
 */
#include "core/Exception.h"
#include "lookup/Console.h"
#include "lookup/PointOptions.h"
#include "lookup/Subcommands.h"

#include <chrono>

namespace {

// The points of the input, blank lines and a header line left out; bad lines stay as
// lines that carry their error.
QList<TPointLine> ReadPointLines()
{
    QList<TPointLine> points;
    QString text;
    bool first = true;
    TInputLine read;
    // The number counts every line read, skipped or not, so an error names the line as it is in
    // the file.
    for (int number = 1; (read = ReadInputLine(text)) != TInputLine::End; ++number) {
        // A line that is too long still gets an entry with its error, and it takes the first
        // line's place, so a header after it is kept as a point.
        if (read == TInputLine::TooLong) {
            TPointLine line;
            line.Number = number;
            line.Error = QStringLiteral("line %1: longer than %2 bytes").arg(number).arg(MaxInputLineSize);
            points.append(line);
            first = false;
            continue;
        }
        const std::optional<TPointLine> line = ParsePointLine(text, number);
        // Lines ParsePointLine gives nothing for are left out, and first stays set, so a header
        // after leading blank lines is still recognised.
        if (!line)
            continue;
        // Only the first kept line may be a header; a later line that looks like one is kept as a
        // point.
        if (!(first && IsPointHeader(text)))
            points.append(*line);
        first = false;
    }
    return points;
}

// "12/100 points, 0.9/s, 1:38 left", over the line before, for a person at a terminal.
class TProgress {
public:
    // Shown only when standard error is a terminal; the clock starts when the object is made.
    explicit TProgress(qsizetype total) : FTotal(total), FShown(StandardErrorIsTerminal()) {}

    void Done(qsizetype done)
    {
        if (!FShown)
            return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
        // Example: 12 done in 13.3 s gives 0.9 per second. The 88 still to go take 97.5 s, which
        // the added 0.5 rounds to 98, shown as 1:38.
        const double rate = seconds > 0 ? double(done) / seconds : 0;
        const long left = rate > 0 ? long((double(FTotal - done) / rate) + 0.5) : 0;
        // "\r" goes back to the start of the line and "\x1b[K" erases the rest of it, so a shorter
        // line leaves nothing behind.
        WriteErrorText(QStringLiteral("\r%1/%2 points, %3/s, %4:%5 left\x1b[K")
                           .arg(done)
                           .arg(FTotal)
                           .arg(rate, 0, 'f', 1)
                           .arg(left / 60)
                           .arg(left % 60, 2, 10, QLatin1Char('0')));
    }

    // Takes the progress line away before an answer goes to the same terminal.
    void Clear()
    {
        if (FShown)
            WriteErrorText(QStringLiteral("\r\x1b[K"));
    }

private:
    qsizetype FTotal;
    bool FShown;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

} // namespace

int RunPoints(const QStringList& arguments)
{
    const std::optional<TPointOptions> options = ParsePointOptions(arguments, TPointFormat::Csv);
    if (!options || options->Positional.size() > 1)
        return UsageError();
    if (!options->Positional.isEmpty()) {
        QString error;
        if (!ReadInputFrom(options->Positional[0], error)) {
            WriteErrorText(QStringLiteral("sondrava-lookup points: %1\n").arg(error));
            return UsageExitCode;
        }
    }
    try {
        const TMunicipalityAreas municipalities;
        const QList<TPointLine> points = ReadPointLines();
        const QString header = PointHeaderLine(options->Format);
        // A format without a header writes no line.
        if (!header.isEmpty())
            WriteOutputLine(header);
        // The header is out before the first lookup starts, so a reader sees it while the points
        // are still pending.
        FlushOutput();
        TProgress progress(points.size());
        qsizetype done = 0;
        bool failed = false;
        LookUpPoints(points, options->Policy, municipalities, [&](const TPointAnswer& answer) {
            progress.Clear();
            WriteOutputLine(PointAnswerLine(answer, options->Format));
            // Every finished line is out before the next one is waited for: an
            // interrupted run keeps them.
            FlushOutput();
            // One failed point is enough for the failure exit code; later successes do not clear
            // it.
            failed = failed || !answer.Errors.isEmpty();
            progress.Done(++done);
        });
        // The last progress line is removed before the exit.
        progress.Clear();
        return failed ? FailureExitCode : SuccessExitCode;
    } catch (const TConsoleError&) {
        throw;
    } catch (const std::exception& failure) {
        WriteErrorText(QStringLiteral("sondrava-lookup points: %1\n").arg(MessageOf(failure)));
        return FailureExitCode;
    }
}
