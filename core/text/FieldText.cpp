#include "core/text/FieldText.h"

#include "core/text/ControlCharacter.h"

#include <algorithm>

namespace {

// Calls visit(character, units) for each character of the text in turn: a surrogate pair is
// one character of two units, a lone surrogate one of its own.
template <typename Visit>
void ForEachCharacter(QStringView text, const Visit& visit)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, text[i + 1]), text.sliced(i, 2));
            i += 2;
        } else {
            visit(char32_t(unit.unicode()), text.sliced(i, 1));
            ++i;
        }
    }
}

bool MustNotShow(char32_t character)
{
    return IsControlCharacter(character) || QChar::isSurrogate(character);
}

// Whether the text has nothing OneLineField would change.
bool IsPlain(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar unit) {
        // A unit from 0x20 to 0x7E never needs changing, so only the other units are classified;
        // any surrogate, even a correct pair, makes the text not plain.
        return (unit.unicode() < 0x20 || unit.unicode() >= 0x7F)
            && (unit.isSurrogate() || MustNotShow(char32_t(unit.unicode())));
    });
}

} // namespace

void AppendOneLineField(QString& line, QStringView text)
{
    // Most fields are plain text, copied whole; a surrogate goes the long way, which pairs it.
    if (IsPlain(text)) {
        line += text;
        return;
    }
    ForEachCharacter(text, [&](char32_t character, QStringView units) {
        if (MustNotShow(character))
            line += u' ';
        else
            line += units;
    });
}

QString OneLineField(QStringView text)
{
    QString field;
    AppendOneLineField(field, text);
    return field;
}

void AppendCsvField(QString& line, QStringView text)
{
    const auto append = [&line](QStringView field) {
        // For example, a,b becomes "a,b" and say "hi" becomes "say ""hi"""; a field with no comma,
        // no quote and no space at either end is added bare.
        const bool padded = !field.isEmpty() && (field.front().isSpace() || field.back().isSpace());
        if (!padded && !field.contains(u',') && !field.contains(u'"')) {
            line += field;
            return;
        }
        line += u'"';
        for (const QChar unit : field) {
            if (unit == u'"')
                line += u'"';
            line += unit;
        }
        line += u'"';
    };
    if (IsPlain(text))
        append(text);
    else
        append(OneLineField(text));
}

QString CsvField(QStringView text)
{
    QString field;
    AppendCsvField(field, text);
    return field;
}

QString JsonString(QStringView text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += u'"';
    ForEachCharacter(text, [&](char32_t character, QStringView units) {
        if (character == u'"' || character == u'\\') {
            literal += u'\\';
            literal += units;
        } else if (MustNotShow(character)) {
            for (const QChar unit : units)
                literal += QStringLiteral("\\u%1").arg(unit.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            literal += units;
        }
    });
    literal += u'"';
    return literal;
}
