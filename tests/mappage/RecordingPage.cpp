#include "RecordingPage.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

namespace {

const QByteArray HostCallScheme = QByteArrayLiteral("tarvek");

class TRefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

QString ScriptLiteral(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

void RegisterHostCallScheme()
{
    QWebEngineUrlScheme scheme(HostCallScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallHostCallScheme(QWebEngineProfile* profile)
{
    profile->installUrlSchemeHandler(HostCallScheme, new TRefusingSchemeHandler(profile));
}

bool TRecordingPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (url.scheme() == QLatin1String(HostCallScheme)) {
        HostCalls.append(url.toEncoded());
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void TRecordingPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                              int line, const QString& source)
{
    if (level == ErrorMessageLevel && message.startsWith(QLatin1String("Uncaught")))
        ScriptErrors.append(QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message));
}

QVariant Evaluate(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    struct TState {
        QVariant Value;
        bool Done = false;
    };
    auto state = std::make_shared<TState>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    const QString guarded = QStringLiteral("(function () { try { return { ok: true, value: (0, eval)(%1) }; }"
                                           " catch (e) { return { ok: false, error: String(e) }; } })()")
                                .arg(ScriptLiteral(script));
    // A late answer after a time-out only fills the shared state; the loop is gone by then.
    page->runJavaScript(guarded, [state, waiting](const QVariant& value) {
        state->Value = value;
        state->Done = true;
        if (waiting)
            waiting->quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!state->Done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!state->Done) {
        qWarning() << "script timed out:" << script;
        return {};
    }
    const QVariantMap answer = state->Value.toMap();
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        qWarning() << "script failed:" << script << answer.value(QStringLiteral("error")).toString();
        return {};
    }
    return answer.value(QStringLiteral("value"));
}
