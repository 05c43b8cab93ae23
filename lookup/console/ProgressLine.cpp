/*
 * Redraws a single terminal progress line on standard error and estimates the remaining time from
 * the elapsed seconds.
 */
#include "lookup/console/ProgressLine.h"

#include "lookup/console/Console.h"

#include <utility>

TProgressLine::TProgressLine() : FShown(StandardErrorIsTerminal())
{
}

double TProgressLine::Seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
}

void TProgressLine::Show(const QString& text)
{
    if (!FShown)
        return;
    // The carriage return rewrites from the line's start, and ESC [K erases the tail of a longer
    // earlier text.
    WriteErrorText(u'\r' + text + QStringLiteral("\x1b[K"));
    FShowing = true;
}

void TProgressLine::Clear()
{
    if (std::exchange(FShowing, false))
        WriteErrorText(QStringLiteral("\r\x1b[K"));
}

qint64 TProgressLine::SecondsLeft(double part) const
{
    // A linear estimate, rounded: 30 seconds at part 0.25 gives 30 * 0.75 / 0.25 = 90.
    return part > 0 ? qint64((Seconds() * (1 - part) / part) + 0.5) : 0;
}
