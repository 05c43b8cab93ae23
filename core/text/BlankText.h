#pragma once

#include <QChar>
#include <QStringView>

// Blanks as the program's tables and the page's calls count them: every character up to
// U+0020, control characters included, since a stray control in a table cell or a page call is
// never meaningful text. U+3000 and other wide spaces are text: addresses may hold them.
bool IsBlankChar(QChar c);

// The text without blanks at both ends, or at its end only.
QStringView TrimBlanks(QStringView text);
QStringView TrimBlanksEnd(QStringView text);

// Whether a text holds nothing but blanks.
bool IsBlankText(QStringView text);
