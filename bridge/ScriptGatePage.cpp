#include "ScriptGatePage.h"

bool TScriptGatePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!FBeforeNavigate)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    bool cancel = false;
    FBeforeNavigate(QString::fromLatin1(url.toEncoded()), cancel);
    return !cancel && QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
