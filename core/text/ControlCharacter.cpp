/*
 * Recognises control characters by code range and by the Format category, and finds the first one
 * in a text.
 */
#include "core/text/ControlCharacter.h"

#include <QChar>

bool IsControlCharacter(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
        return true;
    return QChar::category(c) == QChar::Other_Format;
}

std::optional<char32_t> FirstControlCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Pairs are joined before the test, so a character beyond the BMP is judged as a whole; a
        // lone surrogate is returned as it stands.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t pair = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
            if (IsControlCharacter(pair))
                return pair;
        } else if (c.isSurrogate() || IsControlCharacter(c.unicode())) {
            return c.unicode();
        }
    }
    return std::nullopt;
}
