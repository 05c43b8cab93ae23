#include "FakeProxy.h"

#include <QJsonDocument>

bool TFakeProxy::Start()
{
    return FProcess.Start(QStringLiteral(SONDRAVA_CONNECT_PROXY), {});
}

QString TFakeProxy::Url(const QString& userInfo) const
{
    const QString credentials = userInfo.isEmpty() ? QString() : userInfo + u'@';
    return QStringLiteral("http://") + credentials + QStringLiteral("127.0.0.1:") + QString::number(FProcess.Port());
}

QJsonArray TFakeProxy::Tunnels()
{
    return QJsonDocument::fromJson(FProcess.Command("tunnels")).array();
}
