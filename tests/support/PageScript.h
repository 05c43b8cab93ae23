#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

// Runs a script in the page and waits, in a nested event loop without user input, for its
// value; an invalid value after the time-out. A late answer is harmless.
QVariant RunInPage(QWebEnginePage* page, const QString& script, int timeoutMilliseconds = 10000);
