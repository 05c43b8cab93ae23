#pragma once

#include <QWebEnginePage>

#include <functional>

// A browser page that lets one handler see every navigation before it happens (main
// frame and frames alike) and cancel it. The URL is given as the page encoded it,
// percent escapes included ("%uXXXX" and lower-case ones too); a "%" that starts no escape
// arrives as "%25".
class TScriptGatePage : public QWebEnginePage {
    Q_OBJECT
public:
    using TBeforeNavigate = std::function<void(const QString& iURL, bool& ioCancel)>;

    using QWebEnginePage::QWebEnginePage;

    // An empty handler removes the one installed.
    void SetBeforeNavigate(TBeforeNavigate iHandler) { FBeforeNavigate = std::move(iHandler); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    TBeforeNavigate FBeforeNavigate;
};
