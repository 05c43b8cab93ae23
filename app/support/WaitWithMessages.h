#pragma once

#include <QtGlobal>

// Waits on the UI thread while events keep being handled every 10 ms; returns early
// once AppClosing is set. Measured on a monotonic clock, so clock changes do not stretch it.
void WaitWithMessages(quint32 milliseconds);
