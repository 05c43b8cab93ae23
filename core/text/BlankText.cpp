/*
 * Finds and trims blanks, meaning any code unit up to U+0020, by narrowing views rather than
 * copying text.
 */
#include "core/text/BlankText.h"

bool IsBlankChar(QChar c)
{
    return c.unicode() <= 0x20;
}

QStringView TrimBlanks(QStringView text)
{
    text = TrimBlanksEnd(text);
    qsizetype begin = 0;
    while (begin < text.size() && IsBlankChar(text[begin]))
        ++begin;
    return text.sliced(begin);
}

QStringView TrimBlanksEnd(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlankChar(text[end - 1]))
        --end;
    return text.first(end);
}

bool IsBlankText(QStringView text)
{
    // A text of nothing but blanks already trims to empty from its end alone.
    return TrimBlanksEnd(text).isEmpty();
}
