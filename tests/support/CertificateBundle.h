#pragma once

#include <QString>
#include <QStringList>

// Writes the certificates of several stand-ins into one PEM file, for a client that trusts one
// extra file (SONDRAVA_CA_FILE). False when a certificate could not be read or the file written.
bool WriteCertificateBundle(const QStringList& certificateFiles, const QString& bundleFile);
