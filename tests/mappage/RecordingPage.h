#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWebEnginePage>

// The scheme of the page's calls to the host, as the window registers it.
inline constexpr char HostCallScheme[] = "tarvek";

// Sees the page's calls the way the script bridge does: records them and refuses the
// navigation, so that the page and its state stay.
class TRecordingPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
    QList<QByteArray> HostCalls; // as the page encoded them
    QStringList ScriptErrors;    // exceptions the page's own code let escape

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
};

// Evaluates a script in the page's global scope and waits (bounded) for its value. On an
// exception or a time-out the value is invalid and the reason is printed.
QVariant Evaluate(QWebEnginePage* page, const QString& script, int timeoutMs = 10000);
