#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

// One line of progress for a person at a terminal, written over itself on standard error and
// taken away before anything else goes to the same terminal. Where standard error is no
// terminal (a file, a pipe) nothing is written: logs stay free of carriage returns.
class TProgressLine {
public:
    TProgressLine();

    // Whether standard error is a terminal, so that the line is shown at all.
    bool Shown() const { return FShown; }

    // Seconds since the line was made: the start of the work it tells of.
    double Seconds() const;

    // Writes text over the line before; nothing where the line is not shown.
    void Show(const QString& text);

    // Takes the line away, if one stands on the terminal.
    void Clear();

    // The seconds left when part of the work (0 to 1) is done after Seconds(); 0 before any.
    qint64 SecondsLeft(double part) const;

private:
    bool FShown;
    bool FShowing = false;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};
