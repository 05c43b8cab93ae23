/*
 * Reads every listed certificate file whole, stops at the first one that cannot be opened, and
 * writes the joined bytes to the bundle in one write, each file followed by a newline so one END
 * line never runs into the next BEGIN line.
 */
#include "CertificateBundle.h"

#include <QFile>

bool WriteCertificateBundle(const QStringList& certificateFiles, const QString& bundleFile)
{
    QByteArray certificates;
    for (const QString& path : certificateFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        certificates += file.readAll() + '\n';
    }
    QFile bundle(bundleFile);
    return bundle.open(QIODevice::WriteOnly) && bundle.write(certificates) == certificates.size();
}
