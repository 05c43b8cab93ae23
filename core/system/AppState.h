#pragma once

#include <QString>

// Process-wide state shared by the window and the units it uses.

// The current directory as it was when the main window was created; the error log lives there.
extern QString AppDirectory;

// Set once the main window has been asked to close; never reset. UI thread only.
extern bool AppClosing;
