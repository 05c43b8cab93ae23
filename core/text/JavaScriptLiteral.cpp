#include "core/text/JavaScriptLiteral.h"

QString JavaScriptStringLiteral(const QString& text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += u'"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'"' || unit == u'\\') {
            literal += u'\\';
            literal += c;
        } else if (unit >= 0x20 && unit < 0x7F && unit != u'<' && unit != u'>') {
            literal += c;
        } else {
            // Everything else as an escape of its code unit: control characters, line
            // separators, markup brackets and all non-ASCII text travel as plain ASCII.
            literal += QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0'));
        }
    }
    literal += u'"';
    return literal;
}
