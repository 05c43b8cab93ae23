/*
 * Lower-cases only A to Z by a fixed code offset, so reading hex digits and comparing names never
 * depend on locale or on Unicode's case rules.
 */
#include "core/text/AsciiText.h"

namespace {

QChar AsciiLowerCase(QChar c)
{
    // 'Q' maps to 'q'; 'É' and every other character outside A to Z pass unchanged.
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() - u'A' + u'a') : c;
}

} // namespace

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString WithAsciiLowerCase(QString text)
{
    for (QChar& c : text)
        c = AsciiLowerCase(c);
    return text;
}

bool SameIgnoringAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLowerCase(a[i]) != AsciiLowerCase(b[i]))
            return false;
    return true;
}
