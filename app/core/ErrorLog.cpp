#include "ErrorLog.h"

#include "AppState.h"
#include "Platform.h"

#include <QDateTime>
#include <QDir>

void WriteErrorLog(const QString& context, const QString& message)
{
    try {
        const QString timestamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss> "));
        const QString path = AppDirectory + QDir::separator() + QStringLiteral("HelperError.log");
        AppendToFileExclusively(path, (timestamp + context + u':' + message).toUtf8());
    } catch (...) {
        // A log that cannot be written must never change what its caller does.
    }
}
