#include "FakeJshis.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int ReplyTimeoutMs = 10000;
}

TFakeJshis::~TFakeJshis()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.closeWriteChannel(); // the fixture ends when its input closes
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

bool TFakeJshis::Start()
{
    if (!FCertificates.isValid()) {
        FError = QStringLiteral("no temporary directory");
        return false;
    }
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral(SONDRAVA_PYTHON3),
                   {QStringLiteral(SONDRAVA_FAKE_JSHIS), FCertificates.path()});
    if (!FProcess.waitForStarted(ReplyTimeoutMs)) {
        FError = FProcess.errorString();
        return false;
    }
    const QJsonObject hello = QJsonDocument::fromJson(ReadLine()).object();
    FPort = hello.value(QStringLiteral("port")).toInt();
    if (FPort <= 0)
        FError = QStringLiteral("the fixture did not tell its port");
    return FPort > 0;
}

bool TFakeJshis::SetScenario(const QString& name)
{
    return Command("scenario " + name.toUtf8()) == "ok";
}

bool TFakeJshis::SetArv(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return Command("arv " + array.mid(1, array.size() - 2)) == "ok";
}

QJsonArray TFakeJshis::Requests()
{
    return QJsonDocument::fromJson(Command("requests")).array();
}

QByteArray TFakeJshis::Command(const QByteArray& line)
{
    FProcess.write(line + '\n');
    FProcess.waitForBytesWritten(ReplyTimeoutMs);
    return ReadLine();
}

QByteArray TFakeJshis::ReadLine()
{
    while (!FProcess.canReadLine()) {
        if (!FProcess.waitForReadyRead(ReplyTimeoutMs))
            return {};
    }
    return FProcess.readLine().trimmed();
}
