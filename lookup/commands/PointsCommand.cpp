#include "core/base/Exception.h"
#include "core/text/InputLineText.h"
#include "lookup/commands/Subcommands.h"
#include "lookup/console/Console.h"
#include "lookup/console/ProgressLine.h"
#include "lookup/console/StopSignals.h"
#include "lookup/points/PointOptions.h"

#include <QCoreApplication>

#include <algorithm>
#include <stop_token>

namespace {

// The points of standard input one by one, blank lines and a header line left out; bad
// lines stay as lines that carry their error.
TPointSource InputPoints(TInputEncoding encoding)
{
    return [number = qint64(0), first = true,
            decoder = TInputLineDecoder(encoding)](const std::stop_token& stop) mutable -> std::optional<TPointLine> {
        QByteArray bytes;
        for (TInputLine read; (read = ReadInputLine(bytes, stop)) != TInputLine::End;) {
            ++number;
            std::optional<TPointLine> line;
            const std::optional<QString> text = read == TInputLine::Line ? decoder.Decode(bytes) : std::nullopt;
            if (!text) {
                line.emplace();
                line->Number = number;
                line->Error = read == TInputLine::TooLong
                    ? QStringLiteral("line %1: longer than %2 bytes").arg(number).arg(MaxInputLineSize)
                    : QStringLiteral("line %1: not %2").arg(number).arg(decoder.Expected());
                first = false;
            } else {
                line = ParsePointLine(*text, number);
                if (!line)
                    continue;
                if (std::exchange(first, false) && IsPointHeader(*text))
                    continue;
            }
            line->InputEnd = InputBytesRead();
            return line;
        }
        return std::nullopt;
    };
}

// For a person at a terminal, over the line before: "12 points, 0.9/s" and, when the input
// is a file whose size is known, ", 34% of the file, 1:38 left". The input is never read
// twice to count its lines.
class TProgress {
public:
    TProgress() : FInputSize(FLine.Shown() ? InputFileSize() : std::nullopt) {}

    void Done(qint64 done, qint64 inputEnd)
    {
        if (!FLine.Shown() || done == 0) // nothing to tell a rate or a time left from yet
            return;
        const double seconds = FLine.Seconds();
        const double rate = seconds > 0 ? double(done) / seconds : 0;
        QString text = QCoreApplication::translate("sondrava-lookup", "%1 points, %2/s").arg(done).arg(rate, 0, 'f', 1);
        if (FInputSize && *FInputSize > 0) {
            const double part = std::clamp(double(inputEnd) / double(*FInputSize), 0.0, 1.0);
            const qint64 left = FLine.SecondsLeft(part);
            text += QCoreApplication::translate("sondrava-lookup", ", %1% of the file, %2:%3 left")
                        .arg(int(part * 100))
                        .arg(left / 60)
                        .arg(left % 60, 2, 10, QLatin1Char('0'));
        }
        FLine.Show(text);
    }

    // Takes the progress line away before an answer goes to the same terminal.
    void Clear() { FLine.Clear(); }

private:
    TProgressLine FLine;
    std::optional<qint64> FInputSize;
};

} // namespace

int RunPoints(const QStringList& arguments)
{
    std::optional<TPointOptions> options = ParsePointOptions(arguments, TPointFormat::Csv);
    if (!options || options->Positional.size() > 1)
        return UsageError();
    if (options->Profile) {
        options->Profile->OnCacheRefused = [](const QString& why) {
            WriteErrorText(QStringLiteral("sondrava-lookup points: %1\n").arg(why));
        };
    }
    if (!options->Positional.isEmpty()) {
        QString error;
        if (!ReadInputFrom(options->Positional[0], error)) {
            WriteErrorText(QStringLiteral("sondrava-lookup points: %1\n").arg(error));
            return UsageExitCode;
        }
    }
    try {
        std::stop_source stop;
        const TStopSignals signals(stop);
        const TMunicipalityAreas municipalities;
        if (options->ByteOrderMark)
            WriteOutputText(ByteOrderMark);
        TOfflineSources offline(options->Source, options->DataFolder, municipalities);
        const QString header = PointHeaderLine(options->Format, options->Profile.has_value());
        if (!header.isEmpty())
            WriteOutputLine(header);
        FlushOutput();
        TProgress progress;
        qint64 done = 0;
        qint64 lastInputEnd = 0;
        bool failed = false;
        const auto writeAnswer = [&](const TPointAnswer& answer) {
            progress.Clear();
            WriteOutputLine(PointAnswerLine(answer, options->Format, options->Profile.has_value()));
            failed = failed || !answer.Errors().isEmpty();
            ++done;
            lastInputEnd = answer.Point.InputEnd;
        };
        // Every finished line is out before the next one is waited for: an interrupted run
        // keeps them. Lines finished together go out together.
        const auto showProgress = [&] {
            FlushOutput();
            progress.Done(done, lastInputEnd);
        };
        LookUpPoints(InputPoints(options->InputEncoding.value_or(TInputEncoding::Detected)), options->Policy,
                     options->Profile, municipalities, &offline, writeAnswer, showProgress, stop.get_token());
        showProgress();
        progress.Clear();
        if (const int signal = signals.Received())
            return SignalExitCode(signal);
        return failed ? FailureExitCode : SuccessExitCode;
    } catch (const TConsoleError&) {
        throw;
    } catch (const std::exception& failure) {
        WriteErrorText(QStringLiteral("sondrava-lookup points: %1\n").arg(MessageOf(failure)));
        return FailureExitCode;
    }
}
