#include "lookup/points/PointInput.h"

#include "core/text/NumberText.h"

#include <QStringList>

namespace {

QChar SeparatorOf(QStringView line)
{
    return line.contains(u'\t') ? u'\t' : u',';
}

// Drops spaces (U+0020) at both ends: unlike the tables' blanks, a tab is a separator here.
QStringView TrimSpaces(QStringView text)
{
    while (text.startsWith(u' '))
        text = text.sliced(1);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// The fields of a line, taken one by one from the front.
class TFieldReader {
public:
    TFieldReader(QStringView line, QChar separator) : FRest(line), FSeparator(separator) {}

    bool AtEnd() const { return FAtEnd; }

    // The rest of the line after the fields taken so far, as it stands.
    QStringView Rest() const { return TrimSpaces(FRest); }

    // The next field up to the separator. A field that begins with a quote runs to its
    // closing quote, "" standing for one quote, and only blanks may follow it.
    std::optional<QString> Take(QString& error)
    {
        const QStringView rest = TrimSpaces(FRest);
        if (!rest.startsWith(u'"'))
            return Cut(rest, rest.indexOf(FSeparator)).toString();
        QString field;
        qsizetype i = 1;
        for (;; ++i) {
            if (i >= rest.size()) {
                error = QStringLiteral("a quote is not closed");
                return std::nullopt;
            }
            if (rest[i] != u'"') {
                field += rest[i];
            } else if (i + 1 < rest.size() && rest[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                break;
            }
        }
        const QStringView after = rest.sliced(i + 1);
        const qsizetype end = after.indexOf(FSeparator);
        if (!Cut(after, end).isEmpty()) {
            error = QStringLiteral("text after a closing quote");
            return std::nullopt;
        }
        return field;
    }

private:
    // The text before end (-1: the whole text), trimmed; the reader goes on after end.
    QStringView Cut(QStringView text, qsizetype end)
    {
        FAtEnd = end < 0;
        FRest = FAtEnd ? QStringView() : text.sliced(end + 1);
        return TrimSpaces(FAtEnd ? text : text.first(end));
    }

    QStringView FRest;
    QChar FSeparator;
    bool FAtEnd = false;
};

std::optional<double> Coordinate(const QString& field, const char* name, double limit, QString& error)
{
    double value = 0;
    try {
        value = TextToNumber<double>(field);
    } catch (const TConvertError&) {
        error = QStringLiteral("%1 '%2' is not a number").arg(QLatin1String(name), field);
        return std::nullopt;
    }
    if (!(value >= -limit && value <= limit)) {
        error = QStringLiteral("%1 %2 is out of range (-%3 to %3)").arg(QLatin1String(name), field).arg(limit);
        return std::nullopt;
    }
    return value;
}

// Latitude, longitude and label of a line, or the reason it is none.
bool ReadPoint(const QString& text, TPointLine& line, QString& error)
{
    TFieldReader fields(text, SeparatorOf(text));
    const std::optional<QString> latitude = fields.Take(error);
    if (!latitude)
        return false;
    if (fields.AtEnd()) {
        error = QStringLiteral("expected LAT,LON or LAT,LON,LABEL");
        return false;
    }
    const std::optional<QString> longitude = fields.Take(error);
    if (!longitude)
        return false;
    if (!fields.AtEnd()) {
        // An unquoted label is the rest of the line as it stands, separators included.
        if (!fields.Rest().startsWith(u'"')) {
            line.Label = fields.Rest().toString();
        } else {
            const std::optional<QString> label = fields.Take(error);
            if (!label)
                return false;
            if (!fields.AtEnd()) {
                error = QStringLiteral("text after the quoted label");
                return false;
            }
            line.Label = *label;
        }
    }
    return ReadCoordinates(*latitude, *longitude, line, error);
}

} // namespace

bool ReadCoordinates(const QString& latitude, const QString& longitude, TPointLine& line, QString& error)
{
    const std::optional<double> lat = Coordinate(latitude, "latitude", 90, error);
    const std::optional<double> lon = lat ? Coordinate(longitude, "longitude", 180, error) : std::nullopt;
    if (!lon)
        return false;
    line.Latitude = *lat;
    line.Longitude = *lon;
    return true;
}

std::optional<TPointLine> ParsePointLine(const QString& text, qint64 number)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    TPointLine line;
    line.Number = number;
    QString error;
    if (!ReadPoint(text, line, error))
        line.Error = QStringLiteral("line %1: %2").arg(number).arg(error);
    return line;
}

bool IsPointHeader(const QString& text)
{
    static const QStringList LatitudeNames = {QStringLiteral("lat"), QStringLiteral("latitude"),
                                              QStringLiteral("緯度")};
    static const QStringList LongitudeNames = {QStringLiteral("lon"), QStringLiteral("lng"), QStringLiteral("long"),
                                               QStringLiteral("longitude"), QStringLiteral("経度")};
    TFieldReader fields(text, SeparatorOf(text));
    QString error;
    const std::optional<QString> first = fields.Take(error);
    if (!first || fields.AtEnd())
        return false;
    const std::optional<QString> second = fields.Take(error);
    return second && LatitudeNames.contains(*first, Qt::CaseInsensitive)
        && LongitudeNames.contains(*second, Qt::CaseInsensitive);
}
