#include "lookup/points/PointOutput.h"

#include "core/point/PointGrid.h"
#include "core/text/FieldText.h"
#include "core/text/LogMessageText.h"
#include "core/text/NumberText.h"

#include <QStringList>

#include <utility>

namespace {

// The profile's columns: the 250 m mesh code, the ground model's ARV, AVS30, landform code
// and name, and the hazard model's probabilities of JMA intensity 5-lower, 5-upper, 6-lower
// and 6-upper or more within 30 years.
QStringList ProfileColumnNames()
{
    return {QStringLiteral("メッシュコード"),
            QStringLiteral("表層地盤増幅率"),
            QStringLiteral("AVS30"),
            QStringLiteral("微地形区分コード"),
            QStringLiteral("微地形区分"),
            QStringLiteral("30年震度5弱以上確率"),
            QStringLiteral("30年震度5強以上確率"),
            QStringLiteral("30年震度6弱以上確率"),
            QStringLiteral("30年震度6強以上確率")};
}

// The columns: the label, the window's seven rows, the profile when asked for, the error.
QStringList ColumnNames(bool withProfile)
{
    return QStringList{QStringLiteral("ラベル")} + PointGridKeys()
        + (withProfile ? ProfileColumnNames() : QStringList()) + QStringList{QStringLiteral("エラー")};
}

// Calls add with each field of the answer in the order of ColumnNames.
template <typename Add>
void ForEachField(const TPointAnswer& answer, bool withProfile, const Add& add)
{
    const bool isPoint = answer.Point.Error.isEmpty();
    add(answer.Point.Label);
    add(isPoint ? NumberToText(answer.Point.Latitude) : QString());
    add(isPoint ? NumberToText(answer.Point.Longitude) : QString());
    for (const QString* field : {&answer.AreaName, &answer.AreaCode, &answer.PrefName, &answer.CityName,
                                 &answer.Amplification})
        add(*field);
    if (withProfile) {
        if (answer.Profile) {
            add(answer.Profile->MeshCode);
            for (const TJshisValue* value : ProfileValues(answer.Profile->Ground))
                add(value->Text);
            for (const TJshisValue* value : ProfileValues(answer.Profile->Hazard))
                add(value->Text);
        } else {
            for (qsizetype i = 0; i < ProfileColumnNames().size(); ++i)
                add(QString());
        }
    }
    add(WrittenErrors(answer).join(QStringLiteral("; ")));
}

QStringList Fields(const TPointAnswer& answer, bool withProfile)
{
    QStringList fields;
    ForEachField(answer, withProfile, [&](const QString& field) { fields.append(field); });
    return fields;
}

// A line of CSV or TSV, written field by field into one text.
class TDelimitedLine {
public:
    explicit TDelimitedLine(TPointFormat format) : FCsv(format == TPointFormat::Csv) { FText.reserve(320); }

    void Add(const QString& field)
    {
        if (!std::exchange(FFirst, false))
            FText += FCsv ? u',' : u'\t';
        if (FCsv)
            AppendCsvField(FText, field);
        else
            AppendOneLineField(FText, field);
    }

    QString Text() && { return std::move(FText); }

private:
    bool FCsv;
    bool FFirst = true;
    QString FText;
};

// The line the window copies for the point: its coordinates as the marker polling writes
// them into the grid, the page's "(lat, lon)" cut at the comma, so that the longitude keeps
// the blank after it.
QString CopyLineOf(const TPointAnswer& answer, const QStringList& fields)
{
    TPointGrid grid;
    for (int row = PointRow::AreaName; row <= PointRow::Amplification; ++row)
        grid.SetCell(1, row, OneLineField(fields[row + 1]));
    if (answer.Point.Error.isEmpty()) {
        grid.SetCell(1, PointRow::Latitude, CoordinateText(answer.Point.Latitude));
        grid.SetCell(1, PointRow::Longitude, u' ' + CoordinateText(answer.Point.Longitude));
    }
    return CopyLine(grid);
}

QString JsonObject(const QStringList& fields, bool withProfile)
{
    const QStringList names = ColumnNames(withProfile);
    QStringList members;
    for (qsizetype i = 0; i < names.size(); ++i)
        members << JsonString(names[i]) + u':' + JsonString(fields[i]);
    return u'{' + members.join(u',') + u'}';
}

} // namespace

QStringList WrittenErrors(const TPointAnswer& answer)
{
    QStringList written;
    for (const QString& error : answer.Errors())
        written.append(LogMessageText(error));
    return written;
}

std::optional<TPointFormat> PointFormatNamed(QStringView name)
{
    if (name == u"line")
        return TPointFormat::CopyLine;
    if (name == u"csv")
        return TPointFormat::Csv;
    if (name == u"tsv")
        return TPointFormat::Tsv;
    if (name == u"json")
        return TPointFormat::Json;
    return std::nullopt;
}

QString PointHeaderLine(TPointFormat format, bool withProfile)
{
    if (format != TPointFormat::Csv && format != TPointFormat::Tsv)
        return QString();
    TDelimitedLine line(format);
    for (const QString& name : ColumnNames(withProfile))
        line.Add(name);
    return std::move(line).Text();
}

QString PointAnswerLine(const TPointAnswer& answer, TPointFormat format, bool withProfile)
{
    switch (format) {
    case TPointFormat::CopyLine:
        return CopyLineOf(answer, Fields(answer, false));
    case TPointFormat::Json:
        return JsonObject(Fields(answer, withProfile), withProfile);
    case TPointFormat::Csv:
    case TPointFormat::Tsv:
        break;
    }
    TDelimitedLine line(format);
    ForEachField(answer, withProfile, [&](const QString& field) { line.Add(field); });
    return std::move(line).Text();
}
