#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

// One request the fake GSI server saw, or the moment its answer went out.
struct TGsiEvent {
    QString Event; // "request" or "answered"
    double Time = 0; // seconds on the server's monotonic clock
    QString Host;
    QString Path; // with the query, still percent-encoded
    QString Referer;
    QString Cookie;
};

// The fake GSI services (tests/fixtures/fake_gsi.py) as a child process on 127.0.0.1.
class TFakeGsi : public QObject {
    Q_OBJECT
public:
    ~TFakeGsi() override;
    bool Start();
    void Stop();
    quint16 Port() const { return FPort; }
    // Everything the server reported so far, for the given host only when one is given.
    QList<TGsiEvent> Events(const QString& event, const QString& host = QString());

private:
    void ReadOutput();
    QProcess FProcess;
    QByteArray FPending;
    QList<TGsiEvent> FEvents;
    quint16 FPort = 0;
};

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
