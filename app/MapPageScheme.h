#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// The map page and its scripts ship inside the program and are served to the browser
// through a private secure scheme, so the page has a real origin of its own.

// Must run before the application object exists.
void RegisterMapPageScheme();

// Installs the handler on the profile unless it already has one.
void InstallMapPageScheme(QWebEngineProfile* profile);

// The address of the bundled map page, opening with that tile layer and the marker at that
// point ("LAT,LON") when they are given.
QUrl MapPageUrl(const QString& layer = QString(), const QString& point = QString());

class TMapPageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
