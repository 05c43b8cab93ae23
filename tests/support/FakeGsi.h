#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// One request the fake GSI server saw, or the moment its answer went out.
struct TGsiEvent {
    QString Event;   // "request" or "answered"
    double Time = 0; // seconds on the server's monotonic clock
    QString Host;
    QString Path; // with the query, still percent-encoded
    QString Referer;
    QString Cookie;
    bool Conditional = false; // If-None-Match or If-Modified-Since: a revalidation
};

// The fake GSI services (tests/fixtures/fake_gsi.py) as a child process on 127.0.0.1:
// plain HTTP for a browser whose requests are redirected to it (TGsiRedirect), or HTTPS
// with a self-signed certificate of its own for the HTTPS client (StartHttps).
class TFakeGsi : public QObject {
    Q_OBJECT
public:
    ~TFakeGsi() override;
    // Options of the server, e.g. --cacheable-tiles.
    bool Start(const QStringList& options = {});
    bool StartHttps();
    void Stop();
    quint16 Port() const { return FPort; }
    QString BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(FPort); }
    QString CertificateFile() const { return FCertificates.filePath(QStringLiteral("cert.pem")); }
    // Everything the server reported so far, for the given host only when one is given.
    QList<TGsiEvent> Events(const QString& event, const QString& host = QString());

private:
    bool Run(const QStringList& arguments);
    void ReadOutput();
    QProcess FProcess;
    QTemporaryDir FCertificates;
    QByteArray FPending;
    QList<TGsiEvent> FEvents;
    quint16 FPort = 0;
};
