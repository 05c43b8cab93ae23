#pragma once

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// A bridge's private scheme must be known to the browser engine before the application
// object exists, and have a handler on the page's profile; otherwise the engine drops
// navigations to it, or replaces the page, before the bridge can claim them.
void RegisterScriptGateUrlScheme(const QByteArray& iScheme);
void InstallScriptGateSchemeHandler(QWebEngineProfile* iProfile, const QByteArray& iScheme);

// Never reached: the bridge cancels every navigation to its scheme first.
class TScriptGateSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
