/*
 * Decodes UTF-8 strictly, throwing on any invalid sequence, and rewrites every line end as CR LF,
 * closing the last line too.
 */
#include "Utf8Lines.h"

#include "Exception.h"

#include <QStringDecoder>

QString DecodeUtf8Lines(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw TException(QStringLiteral("text is not valid UTF-8"));

    const QStringView view(text);
    QString lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const QChar c = view[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines += view.sliced(lineStart, i - lineStart);
        lines += u"\r\n";
        // CR LF counts as one line end, so "a\r\nb" gives "a\r\nb\r\n" and "a\n\nb" keeps its
        // empty line.
        if (c == u'\r' && i + 1 < view.size() && view[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    // Text that already ends in a line end adds nothing here; empty input gives empty output.
    if (lineStart < view.size()) {
        lines += view.sliced(lineStart);
        lines += u"\r\n";
    }
    return lines;
}
