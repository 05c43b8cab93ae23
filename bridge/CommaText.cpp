/*
 * Splits comma-separated script arguments. Control characters and spaces count as blanks around
 * items, and a double-quoted item keeps commas and blanks, with a doubled quote standing for one
 * quote. SplitScriptCall applies this to the text between a call's first opening and last closing
 * parenthesis.
 */
#include "bridge/CommaText.h"

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() >= 0x01 && c.unicode() <= 0x20;
}

void SkipBlanks(const QString& iText, qsizetype& ioAt)
{
    while (ioAt < iText.size() && IsBlank(iText[ioAt]))
        ++ioAt;
}

QString QuotedItem(const QString& iText, qsizetype& ioAt)
{
    QString item;
    ++ioAt; // the opening quote
    while (ioAt < iText.size()) {
        const QChar c = iText[ioAt++];
        if (c != u'"') {
            item += c;
        } else if (ioAt < iText.size() && iText[ioAt] == u'"') {
            item += c;
            ++ioAt;
        } else {
            // An unclosed quote takes the rest of the text as the item.
            break;
        }
    }
    return item;
}

QString PlainItem(const QString& iText, qsizetype& ioAt)
{
    const qsizetype begin = ioAt;
    while (ioAt < iText.size() && iText[ioAt] != u',' && !IsBlank(iText[ioAt]))
        ++ioAt;
    return iText.mid(begin, ioAt - begin);
}

} // namespace

QStringList SplitCommaText(const QString& iText)
{
    QStringList items;
    qsizetype at = 0;
    SkipBlanks(iText, at);
    if (at >= iText.size())
        return items;
    for (;;) {
        items += at < iText.size() && iText[at] == u'"' ? QuotedItem(iText, at) : PlainItem(iText, at);
        SkipBlanks(iText, at);
        if (at >= iText.size())
            return items;
        // Without a comma the next item starts right here, so "a b" gives two items, a and b.
        if (iText[at] == u',') {
            ++at;
            SkipBlanks(iText, at);
            if (at >= iText.size()) {
                // A trailing comma yields a final empty item: "a," gives a and an empty string.
                items += QString();
                return items;
            }
        }
    }
}

TScriptCall SplitScriptCall(const QString& iScript)
{
    const qsizetype open = iScript.indexOf(u'(');
    if (open < 0)
        return {iScript, {}};
    const qsizetype close = iScript.lastIndexOf(u')');
    // Without a closing parenthesis after the opening one, the call has no arguments.
    const QString arguments = close > open ? iScript.mid(open + 1, close - open - 1) : QString();
    return {iScript.left(open), SplitCommaText(arguments)};
}
