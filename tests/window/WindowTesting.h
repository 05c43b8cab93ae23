#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

class QWebEngineView;
class QWidget;

// Helpers the window tests share.

// Runs a script in the view's page and waits (at most 10 s) for its value.
QVariant RunPageScript(QWebEngineView* view, const QString& script);

// Waits until the view has finished loading the given address; false after the time-out.
bool WaitForPage(QWebEngineView* view, const QUrl& url, int timeoutMilliseconds = 20000);

// Clicks the tool button of that object name inside the window, as the user would.
bool ClickButton(QWidget* window, const char* name);

// The error log in that directory, or "" when there is none.
QString ReadErrorLog(const QString& directory);
