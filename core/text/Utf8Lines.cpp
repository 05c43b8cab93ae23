#include "core/text/Utf8Lines.h"

#include "core/base/Exception.h"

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
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

QString DecodeUtf8(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw TException(QStringLiteral("text is not valid UTF-8"));
    return text;
}

QString DecodeUtf8Lines(const QByteArray& bytes)
{
    const QString text = DecodeUtf8(bytes);
    // Joined as the ends are found, not through a list of the lines: a text of nothing but
    // line ends would otherwise cost a list entry for every byte.
    QString lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines += QStringView(text).sliced(start, i - start);
        lines += u"\r\n";
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        lines += QStringView(text).sliced(start);
        lines += u"\r\n";
    }
    return lines;
}
