#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

// The early-warning area and the names of a municipality, found by its municipal code.
struct TMunicipalityArea {
    QString Code;     // 5-digit municipal code
    QString Town;     // for a part JMA cuts off a city (an island): its town; empty otherwise
    QString AreaCode; // empty for the few municipalities without an area
    QString AreaName;
    QString PrefName;
    QString CityName; // with its district (郡), as the map page names it
};

// The table the area generator writes from the JMA and municipality data, with the area
// names of the area table. Exact lookups only: no address text is matched.
class TMunicipalityAreas {
public:
    // Throws TException when a table cannot be read or a row is malformed.
    explicit TMunicipalityAreas(const QString& resource = QStringLiteral(":/tables/MunicipalityArea"),
                                const QString& areaCodeResource = QStringLiteral(":/tables/AreaCode"));

    // The row of the code whose town begins the given town text; else the code's row
    // without a town; none for a code the table does not know.
    const TMunicipalityArea* Find(QStringView code, QStringView town) const;

private:
    QList<TMunicipalityArea> FRows;
    QHash<int, QList<qsizetype>> FRowsOfCode; // by code's number, in table order: a million lookups need no scan
};
