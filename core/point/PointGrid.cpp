/*
 * Keeps one point's rows in memory, with the keys in column 0 and the values in column 1, and
 * joins them into one line for copying.
 */
#include "core/point/PointGrid.h"

const QStringList& PointGridKeys()
{
    // The list is built on the first call and shared after that; its seven keys follow the rows
    // from Latitude to Amplification.
    static const QStringList keys = {
        QStringLiteral("緯度"),         QStringLiteral("経度"),     QStringLiteral("エリア名"),
        QStringLiteral("エリアコード"), QStringLiteral("都道府県"), QStringLiteral("市区町村"),
        QStringLiteral("地盤増幅率"),
    };
    return keys;
}

TPointGrid::TPointGrid()
{
    // The Unused row gets no key and stays empty.
    for (int row = 0; row < PointGridKeys().size(); ++row)
        FCells[row][0] = PointGridKeys()[row];
}

QString TPointGrid::Cell(int column, int row) const
{
    // at() throws std::out_of_range for a row outside 0..7 or a column outside 0..1.
    return FCells.at(row).at(column);
}

void TPointGrid::SetCell(int column, int row, const QString& text)
{
    FCells.at(row).at(column) = text;
}

QString CopyLine(const IPointGrid& grid)
{
    QStringList pairs;
    for (int row = PointRow::Latitude; row <= PointRow::Amplification; ++row)
        pairs << grid.Cell(0, row) + u'=' + grid.Cell(1, row);
    return pairs.join(u',');
}
