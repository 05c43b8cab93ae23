#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Addresses of every municipality of Japan with the early-warning area that the JMA code
// table gives for it, built from the source data the area tables are made from.
// JMA's code table of areas, their municipalities and observation points.
inline constexpr QStringView JmaTableFile = u"jma_AreaForecastLocalE_AreaInformationCity_PointSeismicIntensity.csv";

struct TMunicipalityAddress {
    QString Address; // prefecture, district, municipality and a town part, as written
    QString Prefecture;
    QString Municipality; // the address's beginning that writes prefecture and municipality
    QString Place;        // the address after the prefecture as the municipality list writes it
    QString Code5;        // the municipality's 5-digit code
    QString JmaCityCode;  // the JMA 7-digit city code the address lies in; empty without one
    QString AreaCode;     // JMA's area for it; empty where JMA has none
    QString AreaName;
};

// One address per municipality with a generic town part ("一丁目"), placed in the main part
// of a city that JMA splits, and one per JMA observation point whose name extends the
// municipality's name (which reaches the split-off parts). Designated cities appear through
// their wards. Each comes in every way the data writes the municipality: with its district,
// without it, and as Japan Post, JMA or GSI write it (written_forms.csv). Throws TException
// when a data file is missing or malformed.
QList<TMunicipalityAddress> MunicipalityAddresses(const QString& dataDirectory);
