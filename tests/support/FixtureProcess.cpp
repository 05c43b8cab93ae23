/*
 * Speaks a line protocol with a Python child process. Start reads the first line to learn the
 * port, then each Command writes one line and reads one reply. Standard error goes to the test's
 * own, so only replies arrive on the read channel.
 */
#include "FixtureProcess.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int ReplyTimeoutMs = 10000;
}

TFixtureProcess::~TFixtureProcess()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    // Closing standard input tells the fixture to end; it is killed only when it has not exited
    // within 3 s.
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

bool TFixtureProcess::Start(const QString& script, const QStringList& arguments)
{
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral(SONDRAVA_PYTHON3), QStringList{script} + arguments);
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

QByteArray TFixtureProcess::Command(const QByteArray& line)
{
    FProcess.write(line + '\n');
    FProcess.waitForBytesWritten(ReplyTimeoutMs);
    return ReadLine();
}

QByteArray TFixtureProcess::ReadLine()
{
    // Returns an empty answer when no complete line arrives within 10 s, and Start reports that as
    // a missing port.
    while (!FProcess.canReadLine()) {
        if (!FProcess.waitForReadyRead(ReplyTimeoutMs))
            return {};
    }
    return FProcess.readLine().trimmed();
}
