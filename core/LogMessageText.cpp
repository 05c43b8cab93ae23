/*
 * Builds a log-safe copy of a message one code point at a time, so a surrogate pair is copied or
 * escaped whole. Each piece is checked against MaxLogMessageLength before it is appended, so the
 * cut falls between pieces.
 */
#include "core/LogMessageText.h"

#include <QStringView>

namespace {

bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether the 15 characters before position end read "dddddddd-dddddd".
bool EndsTimestamp(QStringView text, qsizetype end)
{
    constexpr qsizetype Length = 15;
    if (end < Length)
        return false;
    const QStringView run = text.sliced(end - Length, Length);
    for (qsizetype i = 0; i < Length; ++i) {
        // Index 8 must be the hyphen: "12345678-123456" matches, while an all-digit run does not.
        if (i == 8 ? run[i] != u'-' : !IsAsciiDigit(run[i]))
            return false;
    }
    return true;
}

QString Escaped(char32_t c)
{
    return QStringLiteral("\\x") + QString::number(uint(c), 16).toUpper().rightJustified(2, u'0');
}

} // namespace

QString LogMessageText(const QString& message)
{
    QString result;
    result.reserve(qMin(message.size(), MaxLogMessageLength) + 8);
    qsizetype i = 0;
    while (i < message.size()) {
        const qsizetype start = i;
        char32_t c = message[i].unicode();
        // A lone surrogate stays a single code unit and is copied unescaped.
        if (QChar::isHighSurrogate(c) && i + 1 < message.size() && message[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(message[i], message[i + 1]);
            ++i;
        }
        ++i;
        const bool escape = IsControl(c) || (c == u'>' && EndsTimestamp(message, start));
        const QString piece = escape ? Escaped(c) : message.sliced(start, i - start);
        if (result.size() + piece.size() > MaxLogMessageLength) {
            // The mark is added beyond the limit, so a cut result can exceed MaxLogMessageLength
            // by its length.
            result += QStringView(LogMessageCutMark);
            break;
        }
        result += piece;
    }
    return result;
}
