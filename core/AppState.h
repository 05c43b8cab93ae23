#pragma once

#include <QString>
#include <QtGlobal>

// Process-wide state shared by the window and the units it uses.

// The current directory as it was when the main window was created; the error log lives there.
extern QString AppDirectory;

// Set once the main window has been asked to close; never reset. UI thread only.
extern bool AppClosing;

// Waits on the UI thread while events keep being handled every 10 ms; returns early
// once AppClosing is set. Measured on a monotonic clock, so clock changes do not stretch it.
void WaitWithMessages(quint32 milliseconds);
