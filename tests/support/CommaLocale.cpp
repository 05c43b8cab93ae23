/*
 * Build compiles the de_DE locale into the temporary folder with localedef; UseInThisProcess and
 * Environment then point LOCPATH at that folder, so they can only find the locale after Build has
 * succeeded.
 */
#include "CommaLocale.h"

#include <QDir>
#include <QProcess>

#include <clocale>
#include <cstring>

bool TCommaLocale::Build()
{
    if (!FDirectory.isValid()) {
        FError = QStringLiteral("no temporary directory");
        return false;
    }
    QProcess localedef;
    localedef.setProcessChannelMode(QProcess::MergedChannels);
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                     FDirectory.filePath(QLatin1String(Name))});
    // localedef exits with 1 for mere warnings; the locale's files tell whether it worked.
    if (!localedef.waitForFinished(60000)
        || !QDir(FDirectory.filePath(QLatin1String(Name))).exists(QStringLiteral("LC_NUMERIC"))) {
        // localedef's merged output is joined with QProcess's error string, which names a time-out
        // or a program that could not start.
        FError = QStringLiteral("localedef failed: ") + QString::fromLocal8Bit(localedef.readAll())
            + localedef.errorString();
        return false;
    }
    return true;
}

bool TCommaLocale::UseInThisProcess() const
{
    // LOCPATH has to be set before setlocale so the C library looks for the name in the temporary
    // folder.
    qputenv("LOCPATH", FDirectory.path().toLocal8Bit());
    if (!std::setlocale(LC_ALL, Name))
        return false;
    // A locale that loads but still uses "." as decimal point counts as a failure.
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

QProcessEnvironment TCommaLocale::Environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("LOCPATH"), FDirectory.path());
    base.insert(QStringLiteral("LC_ALL"), QLatin1String(Name));
    base.insert(QStringLiteral("LANG"), QLatin1String(Name));
    return base;
}
