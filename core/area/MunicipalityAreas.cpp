/*
 * Loads the municipality table and names each row's area from the area table, then answers lookups
 * by municipal code and town. The constructor throws on the first bad row and indexes rows by code
 * number, so Find walks only the rows of one code.
 */
#include "core/area/MunicipalityAreas.h"

#include "core/base/Exception.h"
#include "core/text/Utf8Lines.h"

#include <QFile>
#include <QHash>

#include <optional>

namespace {

QStringList TableLines(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw TException(QStringLiteral("Resource %1 not found").arg(resource));
    // Only CRLF separates rows, and empty parts are dropped, so a trailing CRLF yields no blank
    // row.
    return DecodeUtf8Lines(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The municipal code's number, for a code of five ASCII digits: found without building a
// text for each of a long list's points.
std::optional<int> CodeNumber(QStringView code)
{
    constexpr qsizetype Digits = 5;
    // Exactly five ASCII digits: "01101" gives 1101, and "1101" or "1310x" give nothing, so no two
    // valid codes share a number.
    if (code.size() != Digits)
        return std::nullopt;
    int number = 0;
    for (const QChar digit : code) {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        number = number * 10 + (digit.unicode() - u'0');
    }
    return number;
}

} // namespace

TMunicipalityAreas::TMunicipalityAreas(const QString& resource, const QString& areaCodeResource)
{
    QHash<QString, QString> areaNames;
    for (const QString& line : TableLines(areaCodeResource)) {
        const QStringList fields = line.split(u',');
        if (fields.size() >= 2)
            areaNames.insert(fields[1], fields[0]);
    }
    for (const QString& line : TableLines(resource)) {
        const QStringList fields = line.split(u',');
        // Fields are code, town, area code, prefecture and city; any other count fails the whole
        // load.
        const std::optional<int> code = fields.size() == 5 ? CodeNumber(fields[0]) : std::nullopt;
        if (!code)
            throw TException(QStringLiteral("Resource %1: malformed row %2").arg(resource, line));
        if (!fields[2].isEmpty() && !areaNames.contains(fields[2]))
            throw TException(QStringLiteral("Resource %1: unknown area code in %2").arg(resource, line));
        // The index is taken before the append, so it is the new row's position.
        FRowsOfCode[*code].append(FRows.size());
        FRows.append({fields[0], fields[1], fields[2], areaNames.value(fields[2]), fields[3], fields[4]});
    }
}

const TMunicipalityArea* TMunicipalityAreas::Find(QStringView code, QStringView town) const
{
    const TMunicipalityArea* whole = nullptr;
    const std::optional<int> number = CodeNumber(code);
    const auto rows = number ? FRowsOfCode.constFind(*number) : FRowsOfCode.cend();
    if (rows == FRowsOfCode.cend())
        return nullptr;
    // A row whose town begins the text wins at once; otherwise the last town-less row is returned,
    // or nothing if the code has none.
    for (const qsizetype index : *rows) {
        const TMunicipalityArea& row = FRows[index];
        if (!row.Town.isEmpty() && town.startsWith(row.Town))
            return &row;
        if (row.Town.isEmpty())
            whole = &row;
    }
    return whole;
}
