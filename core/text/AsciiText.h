#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Letters and digits of the ASCII range only: the page's escapes and the bridge's names
// are compared and read without the user's locale or Unicode's case rules.

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int HexDigitValue(QChar c);

// The text with A to Z lower-cased; every other character as it is.
QString WithAsciiLowerCase(QString text);

// Whether the texts are equal once A to Z are lower-cased in both.
bool SameIgnoringAsciiCase(QStringView a, QStringView b);
