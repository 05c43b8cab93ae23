/*
 * Builds test addresses for every municipality from three comma-separated files in the data
 * directory. The JMA code table is grouped first by municipality code, keeping each city's area
 * and observation point names, and the written forms are grouped by code. Both maps must be filled
 * before the municipality list is walked. Each municipality then yields, for every spelling, one
 * address with a generic town part and one per point name that extends its name.
 */
#include "MunicipalityAddresses.h"

#include "core/base/Exception.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

// Splits the text on LF, dropping empty lines, and each line on every comma with no quoting, so a
// field holding a comma changes the count. A file that cannot be opened, or a line with a count
// other than fields, throws TException.
QList<QStringList> CsvRows(const QString& path, qsizetype fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TException(QStringLiteral("cannot read %1").arg(path));
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        QStringList row = line.split(u',');
        if (row.size() != fields)
            throw TException(QStringLiteral("%1: %2 fields in %3").arg(path).arg(row.size()).arg(line));
        rows.append(row);
    }
    return rows;
}

struct TJmaCity {
    QString Code;
    QString AreaCode;
    QString AreaName;
    QStringList Points;
};

} // namespace

QList<TMunicipalityAddress> MunicipalityAddresses(const QString& dataDirectory)
{
    // The JMA cities of each municipality, in file order: one, or a main part ending in
    // "01" and the parts JMA cuts off it.
    QHash<QString, QList<TJmaCity>> jmaCities;
    for (const QStringList& row : CsvRows(dataDirectory + u'/' + JmaTableFile.toString(), 9)) {
        // The first five characters of the 7-character city code in column 3 key the municipality,
        // e.g. "1234501" is filed under "12345".
        QList<TJmaCity>& cities = jmaCities[row[3].left(5)];
        // A row that repeats a code only adds its point, and cities stay in first-seen order.
        auto city = std::find_if(cities.begin(), cities.end(),
                                 [&](const TJmaCity& known) { return known.Code == row[3]; });
        if (city == cities.end())
            city = cities.insert(cities.end(), {row[3], row[0], row[1], {}});
        city->Points.append(row[7]);
    }

    // How other sources write a municipality: the text after the prefecture.
    QHash<QString, QStringList> writtenForms;
    QList<QStringList> written = CsvRows(dataDirectory + QStringLiteral("/written_forms.csv"), 3);
    written.removeFirst(); // the header
    for (const QStringList& row : written)
        writtenForms[row[0]].append(row[1]);

    QList<TMunicipalityAddress> addresses;
    QList<QStringList> municipalities = CsvRows(dataDirectory + QStringLiteral("/municipalities_with_county.csv"), 9);
    municipalities.removeFirst(); // the header
    for (const QStringList& row : municipalities) {
        const QString& code5 = row[1];
        const QString& prefecture = row[2];
        const QString& district = row[3];
        const QString& name = row[4];
        if (row[6] == u"designated_city")
            continue;
        // The municipality as written after the prefecture: the list's own way first.
        QStringList spellings{district + name};
        // With a district, the bare name is a spelling too, e.g. "西多摩郡奥多摩町" and "奥多摩町".
        if (!district.isEmpty())
            spellings.append(name);
        for (const QString& form : writtenForms.value(code5)) {
            spellings.append(form);
            if (!district.isEmpty() && form.startsWith(district))
                spellings.append(form.sliced(district.size()));
        }
        spellings.removeDuplicates();

        const QList<TJmaCity> cities = jmaCities.value(code5);
        const TJmaCity* main = cities.isEmpty() ? nullptr : &cities.first();
        for (const TJmaCity& city : cities) {
            // The last code ending in "01" wins and becomes main. Without one, the first city is
            // main; with no city, main stays null and the codes stay empty.
            if (city.Code.endsWith(u"01"))
                main = &city;
        }
        const auto add = [&](const QString& spelling, const QString& town, const TJmaCity* city) {
            addresses.append({prefecture + spelling + town, prefecture, prefecture + spelling, district + name + town,
                              code5, city ? city->Code : QString(), city ? city->AreaCode : QString(),
                              city ? city->AreaName : QString()});
        };
        for (const QString& spelling : spellings) {
            add(spelling, QStringLiteral("一丁目"), main);
            for (const TJmaCity& city : cities) {
                for (const QString& point : city.Points) {
                    // Only the name is matched, not district and name, and the point must be
                    // longer: "佐世保市宇久町" gives the town "宇久町" in that point's city.
                    if (point.size() > name.size() && point.startsWith(name))
                        add(spelling, point.sliced(name.size()), &city);
                }
            }
        }
    }
    return addresses;
}
