#pragma once

#include "FixtureProcess.h"

#include <QJsonArray>
#include <QString>

// Runs tests/fixtures/connect_proxy.py: a local HTTP proxy that opens CONNECT tunnels to
// 127.0.0.1 only and records every tunnel asked for.
class TFakeProxy {
public:
    bool Start();
    QString Error() const { return FProcess.Error(); }
    // "http://127.0.0.1:PORT", with "user:password@" before the host when given.
    QString Url(const QString& userInfo = QString()) const;

    // Opens every tunnel (from now on; earlier tunnels are forgotten).
    bool Open() { return FProcess.Command("mode tunnel") == "ok"; }
    // Answers every CONNECT with 403 Forbidden.
    bool Refuse() { return FProcess.Command("mode refuse") == "ok"; }
    // Opens tunnels only for these Basic credentials ("user:password"), else answers 407.
    bool RequireCredentials(const QString& credentials)
    {
        return FProcess.Command("mode auth " + credentials.toUtf8()) == "ok";
    }

    // The CONNECT requests since the last mode: [{"target", "credentials" (or null), "status"}].
    QJsonArray Tunnels();

private:
    TFixtureProcess FProcess;
};
