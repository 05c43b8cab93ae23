/*
 * Sends each request as one text command to the fixture process, and counts only an "ok" reply as
 * success; Start passes the certificate folder as the script's only argument.
 */
#include "FakeJshis.h"

#include <QJsonArray>
#include <QJsonDocument>

bool TFakeJshis::Start()
{
    if (!FCertificates.isValid()) {
        FError = QStringLiteral("no temporary directory");
        return false;
    }
    return FProcess.Start(QStringLiteral(SONDRAVA_FAKE_JSHIS), {FCertificates.path()});
}

bool TFakeJshis::SetScenario(const QString& name)
{
    return FProcess.Command("scenario " + name.toUtf8()) == "ok";
}

bool TFakeJshis::SetArv(const QString& text)
{
    // The text is encoded as a one-element JSON array and its brackets are cut off, which leaves a
    // quoted, escaped JSON string: a"b becomes "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return FProcess.Command("arv " + array.mid(1, array.size() - 2)) == "ok";
}

QJsonArray TFakeJshis::Requests()
{
    return QJsonDocument::fromJson(FProcess.Command("requests")).array();
}

bool TFakeJshis::SetGeoJson(const QString& api, const QString& name)
{
    return FProcess.Command("geojson " + api.toUtf8() + ' ' + name.toUtf8()) == "ok";
}

int TFakeJshis::RequestCount(const QString& targetPrefix)
{
    bool ok = false;
    const int count = FProcess.Command("count " + targetPrefix.toUtf8()).toInt(&ok);
    return ok ? count : -1;
}
