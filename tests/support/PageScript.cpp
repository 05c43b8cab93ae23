/*
 * Waits for runJavaScript's callback in a local event loop that a single-shot timer also ends.
 */
#include "PageScript.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>

QVariant RunInPage(QWebEnginePage* page, const QString& script, int timeoutMilliseconds)
{
    struct TState {
        QVariant Value;
        bool Done = false;
    };
    // The state is shared and the loop is watched through QPointer, so a callback that arrives
    // after return writes to live state and quits nothing.
    auto state = std::make_shared<TState>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    page->runJavaScript(script, [state, waiting](const QVariant& value) {
        state->Value = value;
        state->Done = true;
        if (waiting)
            waiting->quit();
    });
    QTimer::singleShot(timeoutMilliseconds, &loop, &QEventLoop::quit);
    if (!state->Done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return state->Done ? state->Value : QVariant();
}
