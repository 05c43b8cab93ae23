/*
 * Records the calls a page makes to the host and the script errors it lets escape, and evaluates
 * scripts with any exception caught inside the page. acceptNavigationRequest files each URL of the
 * host-call scheme in HostCalls and refuses it, passing every other URL to the base class.
 * javaScriptConsoleMessage keeps only error-level messages that start with "Uncaught". Evaluate
 * wraps the script so that the page returns a small object, then unpacks it from RunInPage.
 */
#include "RecordingPage.h"

#include "PageScript.h"
#include "core/text/JavaScriptLiteral.h"

#include <QDebug>

bool TRecordingPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (url.scheme() == QLatin1String(HostCallScheme)) {
        HostCalls.append(url.toEncoded());
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void TRecordingPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                              const QString& source)
{
    if (level == ErrorMessageLevel && message.startsWith(QLatin1String("Uncaught")))
        ScriptErrors.append(QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message));
}

QVariant Evaluate(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    // "(0, eval)" is an indirect eval, so the script runs in global scope and not inside the
    // wrapper function. JavaScriptStringLiteral turns the script into a literal, so quotes in it
    // cannot break the wrapper.
    const QString guarded = QStringLiteral("(function () { try { return { ok: true, value: (0, eval)(%1) }; }"
                                           " catch (e) { return { ok: false, error: String(e) }; } })()")
                                .arg(JavaScriptStringLiteral(script));
    const QVariant answer = RunInPage(page, guarded, timeoutMs);
    // An invalid answer from RunInPage is taken to mean the time-out passed.
    if (!answer.isValid()) {
        qWarning() << "script timed out:" << script;
        return {};
    }
    const QVariantMap result = answer.toMap();
    if (!result.value(QStringLiteral("ok")).toBool()) {
        qWarning() << "script failed:" << script << result.value(QStringLiteral("error")).toString();
        return {};
    }
    return result.value(QStringLiteral("value"));
}
