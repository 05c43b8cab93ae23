#include "MunicipalityAddresses.h"

#include "Exception.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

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
        QList<TJmaCity>& cities = jmaCities[row[3].left(5)];
        auto city = std::find_if(cities.begin(), cities.end(),
                                 [&](const TJmaCity& known) { return known.Code == row[3]; });
        if (city == cities.end())
            city = cities.insert(cities.end(), {row[3], row[0], row[1], {}});
        city->Points.append(row[7]);
    }

    QList<TMunicipalityAddress> addresses;
    QList<QStringList> municipalities =
        CsvRows(dataDirectory + QStringLiteral("/municipalities_with_county.csv"), 9);
    municipalities.removeFirst();  // the header
    for (const QStringList& row : municipalities) {
        const QString& code5 = row[1];
        const QString& prefecture = row[2];
        const QString& district = row[3];
        const QString& name = row[4];
        if (row[6] == u"designated_city")
            continue;
        const QString beginning = prefecture + district;
        const QList<TJmaCity> cities = jmaCities.value(code5);
        if (cities.isEmpty()) {
            addresses.append({beginning + name + QStringLiteral("一丁目"), prefecture, code5, {}, {}, {}});
            continue;
        }
        const TJmaCity* main = &cities.first();
        for (const TJmaCity& city : cities) {
            if (city.Code.endsWith(u"01"))
                main = &city;
        }
        addresses.append({beginning + name + QStringLiteral("一丁目"), prefecture, code5, main->Code,
                          main->AreaCode, main->AreaName});
        for (const TJmaCity& city : cities) {
            for (const QString& point : city.Points) {
                if (point.size() > name.size() && point.startsWith(name))
                    addresses.append({beginning + point, prefecture, code5, city.Code,
                                      city.AreaCode, city.AreaName});
            }
        }
    }
    return addresses;
}
