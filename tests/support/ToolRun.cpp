#include "ToolRun.h"

#include <QProcess>

TToolRun RunTool(const QStringList& arguments, const QProcessEnvironment& environment, const QString& folder,
                 const QByteArray& input, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(SONDRAVA_LOOKUP), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    const QByteArray output = process.readAllStandardOutput();
    // Standard output is kept both decoded as UTF-8 and as raw bytes, so a byte order mark can be
    // checked.
    return {process.exitCode(), QString::fromUtf8(output), QString::fromUtf8(process.readAllStandardError()), output};
}

QProcessEnvironment StandInEnvironment(const QString& jshisUrl, const QString& gsiUrl, const QString& caFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SONDRAVA_JSHIS_URL"), jshisUrl);
    environment.insert(QStringLiteral("SONDRAVA_GSI_REVERSE_URL"), gsiUrl);
    environment.insert(QStringLiteral("SONDRAVA_CA_FILE"), caFile);
    // C.UTF-8 fixes the tool's locale whatever the machine's own locale is.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}
