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

// One row of the form table: another way people write a municipality ("東京都日の出町") and
// the City text of the municipality table's row it stands for ("東京都西多摩郡日の出町").
struct TAreaFormRec {
    QString Form;
    QString City;
};

// Returns the text before the first comma of line and leaves what follows that comma in
// line; without a comma the whole line is returned and line becomes empty.
QString TakeCsvField(QString& line);
QStringView TakeCsvField(QStringView& line);

// The number of leading UTF-16 code units the two texts have in common, compared exactly.
qint32 MatchLength(QStringView a, QStringView b);

// Resolves an address text to its early-warning area, prefecture and municipality from the
// three tables the program carries as resources. An address determines a municipality only by
// beginning with a whole row City or a whole accepted form of it; the longest such beginning
// wins. Never reports a failure to its caller: load and resolve failures go to the error log.
// For use from one thread.
class TAreaCode {
public:
    // The tables to load; tests pass small tables of their own.
    explicit TAreaCode(const QString& areaNameResource = QStringLiteral(":/tables/AreaName"),
                       const QString& areaCodeResource = QStringLiteral(":/tables/AreaCode"),
                       const QString& areaFormResource = QStringLiteral(":/tables/AreaForm"));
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
    const QList<TAreaFormRec>& FormList() const { return FFormList; }

private:
    // A text an address must begin with in whole to stand for a municipality table row: a
    // row's City or a form, viewed in the lists, which never change after loading.
    struct TCityKey {
        QStringView Text;
        qsizetype Row;
    };

    void BuildKeys();
    void Resolve(const QString& address);
    const TCityRec* DeterminingRow(QStringView address) const;

    QList<TCityRec> FCityList;
    QList<TAreaCodeRec> FCodeList;
    QList<TAreaFormRec> FFormList;
    QList<TCityKey> FKeys; // every row City and accepted form, in UTF-16 order
    QString FAreaName;
    QString FAreaCode;
    QString FPrefName;
    QString FCityName;
};
