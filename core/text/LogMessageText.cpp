#include "core/text/LogMessageText.h"

#include "core/text/ControlCharacter.h"

#include <QStringView>

namespace {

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
        if (i == 8 ? run[i] != u'-' : !IsAsciiDigit(run[i]))
            return false;
    }
    return true;
}

// "\xNN" up to U+00FF, "\uNNNN" in the rest of the basic plane, "\UNNNNNNNN" beyond it: a
// fixed number of digits for each, so that no escape runs into the text after it.
QString Escaped(char32_t c)
{
    const auto digits = [c](int count) { return QString::number(uint(c), 16).toUpper().rightJustified(count, u'0'); };
    if (c <= 0xFF)
        return QStringLiteral("\\x") + digits(2);
    if (c <= 0xFFFF)
        return QStringLiteral("\\u") + digits(4);
    return QStringLiteral("\\U") + digits(8);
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
        if (QChar::isHighSurrogate(c) && i + 1 < message.size() && message[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(message[i], message[i + 1]);
            ++i;
        }
        ++i;
        const bool escape = IsControlCharacter(c) || (c == u'>' && EndsTimestamp(message, start));
        const QString piece = escape ? Escaped(c) : message.sliced(start, i - start);
        if (result.size() + piece.size() > MaxLogMessageLength) {
            result += QStringView(LogMessageCutMark);
            break;
        }
        result += piece;
    }
    return result;
}
