/*
 * Decodes UTF-8 and rewrites every line break as CRLF, with TextLines splitting on CR, LF or CRLF.
 */
#include "core/Utf8Lines.h"

#include "core/Exception.h"

#include <QStringDecoder>

QList<QStringView> TextLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        // CRLF is one break: "a\r\nb" gives two lines, not three.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A trailing break adds no empty line: "a\n" yields "a" alone.
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

QString DecodeUtf8Lines(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw TException(QStringLiteral("text is not valid UTF-8"));

    QString lines;
    // Leaves room for about one extra break per 16 characters.
    lines.reserve(text.size() + text.size() / 16 + 2);
    // Every line, the last included, ends in CRLF; empty input gives empty output.
    for (const QStringView line : TextLines(text)) {
        lines += line;
        lines += u"\r\n";
    }
    return lines;
}
