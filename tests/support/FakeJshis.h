#pragma once

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Runs tests/fixtures/fake_jshis.py: a local HTTPS stand-in for the J-SHIS API with a
// self-signed certificate of its own. Start() returns false (with Error() set) on failure.
class TFakeJshis {
public:
    TFakeJshis() = default;
    ~TFakeJshis();
    TFakeJshis(const TFakeJshis&) = delete;
    TFakeJshis& operator=(const TFakeJshis&) = delete;

    bool Start();
    QString Error() const { return FError; }
    QString BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(FPort); }
    int Port() const { return FPort; }
    QString CertificateFile() const { return FCertificates.filePath(QStringLiteral("cert.pem")); }

    // Answers the following requests per the named scenario and forgets earlier requests.
    bool SetScenario(const QString& name);
    // The same, with the real answer whose jshis:ARV element holds this text.
    bool SetArv(const QString& text);
    // The requests since the last scenario: [{"target": path and query, "headers": {...}}].
    QJsonArray Requests();

private:
    QByteArray Command(const QByteArray& line);
    QByteArray ReadLine();

    QProcess FProcess;
    QTemporaryDir FCertificates;
    int FPort = 0;
    QString FError;
};
