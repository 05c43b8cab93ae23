/*
 * Splits the log text at each timestamp prefix (eight digits, a dash, six digits, "> "); a log
 * that cannot be opened gives an empty text.
 */
#include "ErrorLogEntries.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

QStringList ErrorLogEntries(const QString& directory)
{
    QFile file(QDir(directory).filePath(QStringLiteral("HelperError.log")));
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    QStringList entries = text.split(QRegularExpression(QStringLiteral("\\d{8}-\\d{6}> ")));
    // The text before the first timestamp is empty, so the first piece of the split is dropped.
    if (!entries.isEmpty() && entries.first().isEmpty())
        entries.removeFirst();
    return entries;
}
