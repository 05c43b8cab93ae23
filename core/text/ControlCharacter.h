#pragma once

#include <QStringView>

#include <optional>

// Whether a character would act rather than show in a terminal, a table, a log or a line of
// fields, also for a reader that knows Unicode's own line breaks: C0 (line breaks, escape,
// NUL), DEL, C1, the line and paragraph separators, and the format characters
// (bidirectional overrides and isolates, invisible joiners, the byte order mark).
bool IsControlCharacter(char32_t c);

// The first character of the text, taken as whole characters (a pair of surrogates is one),
// that is a control character as above, a tag character (a format character outside the
// BMP) included, or half of a surrogate pair standing alone; nothing when there is none.
std::optional<char32_t> FirstControlCharacter(QStringView text);
