#include "FakeJshis.h"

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

QJsonArray TFakeJshis::Requests()
{
    return QJsonDocument::fromJson(FProcess.Command("requests")).array();
}
