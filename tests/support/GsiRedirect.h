#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Sends the browser's requests for the GSI hosts to the fake server instead and blocks
// every other request that would leave the machine.
class TGsiRedirect : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void SetPort(quint16 port) { FPort = port; }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    quint16 FPort = 0;
};
