#pragma once

#include <QString>

// A JavaScript string literal, in double quotes, that evaluates to exactly the given text
// (every UTF-16 code unit, unpaired surrogates included), whatever it holds: quotes,
// backslashes, line breaks, U+2028/U+2029 or "</script>" cannot end it or run as code.
QString JavaScriptStringLiteral(const QString& text);
