/*
 * Turns the URL of a page's call into a method name and argument texts. The inbound worker calls
 * PercentDecodeUrl, then ParseInboundCall on the decoded text, then CleanArgument on each piece
 * before conversion. The helpers in the anonymous namespace read hexadecimal digits, encode one
 * code unit as UTF-8 and peel one level of quotes. Nothing here keeps state between calls.
 */
#include "bridge/InboundCallText.h"

#include "core/text/AsciiText.h"
#include "core/text/BlankText.h"

#include <QByteArray>

namespace {

// The value of iCount hexadecimal digits at iFrom, or -1 when they are not all there.
int HexNumber(const QString& iText, qsizetype iFrom, int iCount)
{
    // Checked before the loop, so a cut-short tail such as "%4" at the end gives -1 instead of
    // reading past the text.
    if (iText.size() - iFrom < iCount)
        return -1;
    int value = 0;
    for (int i = 0; i < iCount; ++i) {
        const int digit = HexDigitValue(iText[iFrom + i]);
        if (digit < 0)
            return -1;
        // Example: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + digit;
    }
    return value;
}

void AppendUtf8(QByteArray& ioBytes, char16_t iCodeUnit)
{
    // A lone surrogate has no UTF-8 form of its own, so U+FFFD stands for it.
    const QChar unit = QChar::isSurrogate(iCodeUnit) ? QChar(QChar::ReplacementCharacter) : QChar(iCodeUnit);
    ioBytes += QString(unit).toUtf8();
}

// Removes one level of iQuote around the text, if it has one.
QString Unquoted(const QString& iText, QChar iQuote)
{
    if (iText.size() < 2 || iText.front() != iQuote || iText.back() != iQuote)
        return iText;
    QString result;
    const qsizetype end = iText.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        if (iText[i] != iQuote) {
            result += iText[i];
        } else if (i + 1 < end && iText[i + 1] == iQuote) {
            result += iQuote;
            ++i;
        }
    }
    return result;
}

} // namespace

QString PercentDecodeUrl(const QString& iURL)
{
    QByteArray bytes;
    bytes.reserve(iURL.size());
    qsizetype i = 0;
    while (i < iURL.size()) {
        const QChar c = iURL[i];
        if (c != u'%') {
            // The URL is handled as bytes: only the low eight bits of each character are kept, and
            // the whole byte string is read as UTF-8 at the end.
            bytes += char(c.unicode() & 0xFF);
            ++i;
        } else if (i + 1 < iURL.size() && (iURL[i + 1] == u'u' || iURL[i + 1] == u'U')) {
            const int unit = HexNumber(iURL, i + 2, 4);
            if (unit >= 0)
                AppendUtf8(bytes, char16_t(unit));
            // Six characters ("%u" and four digits) are consumed whether or not they were valid,
            // and qMin stops at the end of a short text. Example: "%u00e9" appends the bytes C3
            // A9.
            i = qMin(i + 6, iURL.size());
        } else {
            const int byte = HexNumber(iURL, i + 1, 2);
            if (byte >= 0)
                bytes += char(byte);
            // Three characters are consumed in the same way: "%41" gives the byte 0x41, and "%zz"
            // gives nothing.
            i = qMin(i + 3, iURL.size());
        }
    }
    return QString::fromUtf8(bytes);
}

std::optional<TInboundCallText> ParseInboundCall(const QString& iURL, qsizetype iSchemeLength)
{
    const QString call = iURL.mid(iSchemeLength + 1);
    if (call.isEmpty())
        return std::nullopt;
    const qsizetype open = call.indexOf(u'(');
    TInboundCallText result;
    result.Name = open < 0 ? call : call.left(open);
    // Without a "(", this starts past the end of the text, so rest is empty and there are no
    // arguments.
    const QString rest = call.mid(result.Name.size() + 1);
    QString piece;
    for (const QChar c : rest) {
        if (c == u',' || c == u')') {
            if (!piece.isEmpty())
                result.Arguments += piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    // A last piece with no "," or ")" after it is kept too.
    if (!piece.isEmpty())
        result.Arguments += piece;
    return result;
}

QString CleanArgument(const QString& iArgument)
{
    QStringView text = TrimBlanksEnd(iArgument);
    if (text.endsWith(u';'))
        text = TrimBlanksEnd(text.chopped(1));
    // The text was cut at every ")" before it came here, so none can end it.
    return Unquoted(Unquoted(TrimBlanks(text).toString(), u'\''), u'"');
}
