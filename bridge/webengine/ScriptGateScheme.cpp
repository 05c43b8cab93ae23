#include "bridge/webengine/ScriptGateScheme.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void RegisterScriptGateUrlScheme(const QByteArray& iScheme)
{
    QWebEngineUrlScheme scheme(iScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Secure, so that pages served over https may navigate to it; not local, or the
    // engine would keep web pages from reaching it at all.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallScriptGateSchemeHandler(QWebEngineProfile* iProfile, const QByteArray& iScheme)
{
    if (!iProfile->urlSchemeHandler(iScheme))
        iProfile->installUrlSchemeHandler(iScheme, new TScriptGateSchemeHandler(iProfile));
}

void TScriptGateSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}
