#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// The lines of a text ended by CR LF, LF or CR; the line end after the last line is optional.
QList<QStringView> TextLines(QStringView text);

// Decodes UTF-8 bytes; a leading byte order mark is dropped. Throws TException when the
// bytes are not valid UTF-8.
QString DecodeUtf8(const QByteArray& bytes);

// Decodes UTF-8 bytes into text lines and joins them again, every line followed by CR LF.
// A leading byte order mark is dropped; a line ends at CR LF, LF or CR. Empty bytes give
// the empty text. Throws TException when the bytes are not valid UTF-8.
QString DecodeUtf8Lines(const QByteArray& bytes);
