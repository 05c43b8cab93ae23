#pragma once

#include "FixtureProcess.h"

#include <QJsonArray>
#include <QString>
#include <QTemporaryDir>

// Runs tests/fixtures/fake_jshis.py: a local HTTPS stand-in for the J-SHIS API with a
// self-signed certificate of its own. Start() returns false (with Error() set) on failure.
class TFakeJshis {
public:
    bool Start();
    QString Error() const { return FError.isEmpty() ? FProcess.Error() : FError; }
    QString BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(Port()); }
    int Port() const { return FProcess.Port(); }
    QString CertificateFile() const { return FCertificates.filePath(QStringLiteral("cert.pem")); }

    // Answers the following requests per the named scenario and forgets earlier requests.
    bool SetScenario(const QString& name);
    // The same, with the real answer whose jshis:ARV element holds this text.
    bool SetArv(const QString& text);
    // Answers the requests that the scenario "held" keeps waiting, and those to come.
    bool Release() { return FProcess.Command("release") == "ok"; }
    // The requests since the last scenario: [{"target": path and query, "headers": {...}}].
    QJsonArray Requests();
    // Answers the following GeoJSON requests of one API ("sstrct" or "pshm") per the named
    // GeoJSON scenario and forgets earlier requests.
    bool SetGeoJson(const QString& api, const QString& name);
    // How many requests since, of those whose target begins with the prefix; -1 on failure.
    int RequestCount(const QString& targetPrefix);

private:
    QTemporaryDir FCertificates;
    TFixtureProcess FProcess; // ends before its certificates go
    QString FError;
};
