/*
 * Runs the Python fake server as a child process, waits for its "PORT n" line, then parses each
 * later line of its output as a JSON event. Output is collected in FPending, so a partial line
 * waits there for its newline. Run and Events both drain output through ReadOutput, so events pile
 * up over the object's whole life; Stop only kills the process and keeps them.
 */
#include "FakeGsi.h"

#include <QJsonDocument>
#include <QJsonObject>

TFakeGsi::~TFakeGsi()
{
    Stop();
}

bool TFakeGsi::Start(const QStringList& options)
{
    return Run(options);
}

bool TFakeGsi::StartHttps()
{
    // The server gets the temporary folder's path, the same folder in which CertificateFile names
    // cert.pem; without that folder this fails at once.
    return FCertificates.isValid() && Run({QStringLiteral("--https"), FCertificates.path()});
}

bool TFakeGsi::Run(const QStringList& arguments)
{
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral(SONDRAVA_PYTHON3), QStringList{QStringLiteral(SONDRAVA_FAKE_GSI)} + arguments);
    if (!FProcess.waitForStarted(10000))
        return false;
    // Each wait that brings data parses again; the loop ends once a PORT line has set FPort, or
    // when no output comes within 10 s, e.g. because the server exited.
    while (FPort == 0 && FProcess.waitForReadyRead(10000))
        ReadOutput();
    return FPort != 0;
}

void TFakeGsi::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished(10000);
}

QList<TGsiEvent> TFakeGsi::Events(const QString& event, const QString& host)
{
    ReadOutput();
    QList<TGsiEvent> events;
    for (const TGsiEvent& each : FEvents)
        if (each.Event == event && (host.isEmpty() || each.Host == host))
            events.append(each);
    return events;
}

void TFakeGsi::ReadOutput()
{
    // What the server has written is taken in even when no event loop ran since, e.g. while
    // the test waited for another process.
    while (FProcess.state() == QProcess::Running && FProcess.waitForReadyRead(0)) {
    }
    FPending += FProcess.readAllStandardOutput();
    qsizetype end;
    while ((end = FPending.indexOf('\n')) >= 0) {
        const QByteArray line = FPending.left(end).trimmed();
        FPending.remove(0, end + 1);
        if (line.startsWith("PORT ")) {
            // E.g. "PORT 8123" gives 8123.
            FPort = static_cast<quint16>(line.mid(5).toUInt());
            continue;
        }
        // A line that is not a JSON object gives an empty object, so it still adds an event whose
        // fields are all empty.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        FEvents.append({object.value(QLatin1String("event")).toString(), object.value(QLatin1String("time")).toDouble(),
                        object.value(QLatin1String("host")).toString(), object.value(QLatin1String("path")).toString(),
                        object.value(QLatin1String("referer")).toString(),
                        object.value(QLatin1String("cookie")).toString(),
                        object.value(QLatin1String("conditional")).toBool()});
    }
}
