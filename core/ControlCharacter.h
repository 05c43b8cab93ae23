#pragma once

#include <QChar>

// Whether a character would act rather than show in a terminal, a table or a line of
// fields: C0 (line breaks, escape, NUL), DEL, C1, the line and paragraph separators, and
// the format characters (bidirectional overrides, invisible joiners).
bool IsControlCharacter(QChar c);
