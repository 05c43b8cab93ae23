#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// One row of the municipality table: prefecture and municipality run together
// ("東京都新宿区") and the code of the early-warning area it belongs to ("350").
struct TCityRec {
    QString City;
    QString Code;
};

// One row of the area table: area name ("東京都２３区") and area code ("350").
struct TAreaCodeRec {
    QString Name;
    QString Code;
};

// Returns the text before the first comma of line and leaves what follows that comma in
// line; without a comma the whole line is returned and line becomes empty.
QString TakeCsvField(QString& line);

// The number of leading UTF-16 code units the two texts have in common, compared exactly.
qint32 MatchLength(QStringView a, QStringView b);

// Whether a text holds nothing but characters up to U+0020 (U+3000 and the like count as text).
bool IsBlankText(QStringView text);

// Resolves an address text to its early-warning area, prefecture and municipality from the
// two tables the program carries as resources. Never reports a failure to its caller: load
// and resolve failures go to the error log. For use from one thread.
class TAreaCode {
public:
    // The tables to load; tests pass small tables of their own.
    explicit TAreaCode(const QString& areaNameResource = QStringLiteral(":/tables/AreaName"),
                       const QString& areaCodeResource = QStringLiteral(":/tables/AreaCode"));
    TAreaCode(const TAreaCode&) = delete;
    TAreaCode& operator=(const TAreaCode&) = delete;

    // Resolves the address; read the results through the four getters afterwards.
    void setAddress(const QString& address);

    const QString& AreaName() const { return FAreaName; }
    const QString& AreaCode() const { return FAreaCode; }
    const QString& PrefName() const { return FPrefName; }
    const QString& CityName() const { return FCityName; }

    // The tables as loaded, in table order.
    const QList<TCityRec>& CityList() const { return FCityList; }
    const QList<TAreaCodeRec>& CodeList() const { return FCodeList; }

private:
    void Resolve(const QString& address);
    const TCityRec* DeterminingRow(QStringView address) const;

    QList<TCityRec> FCityList;
    QList<TAreaCodeRec> FCodeList;
    QString FAreaName;
    QString FAreaCode;
    QString FPrefName;
    QString FCityName;
};
