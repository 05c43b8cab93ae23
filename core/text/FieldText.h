#pragma once

#include <QString>
#include <QStringView>

// How a text from outside (a label, a name or a reason a service gave) becomes one field of
// a line of output, in every format alike: it may neither end the line, nor reorder what a
// terminal or a spreadsheet shows, nor act. The characters concerned are those that
// IsControlCharacter names (C0, DEL, C1, U+2028/2029 and the format characters:
// bidirectional controls, invisible joiners, the byte order mark, tag characters), taken
// character by character, not by UTF-16 unit; a surrogate without its pair is one as well.

// The text with each such character turned into one blank: a field of TSV or the copy line.
QString OneLineField(QStringView text);
void AppendOneLineField(QString& line, QStringView text);

// A CSV field: OneLineField, in double quotes (quotes inside doubled) when it holds a comma,
// a quote or blanks at either end.
QString CsvField(QStringView text);
void AppendCsvField(QString& line, QStringView text);

// A JSON string, quotes included, that decodes to exactly the text: '"' and '\' escaped and
// each such character as \uXXXX (two escapes beyond U+FFFF); everything else, Japanese
// included, stays as it is.
QString JsonString(QStringView text);
