/*
 * Wraps a point grid so that writes to column 1 keep the parsed coordinates current and empty the
 * information rows once the point they were written for moves; other columns pass straight
 * through.
 */
#include "app/support/PointBoundGrid.h"

#include "core/text/NumberText.h"

namespace {

bool IsInformationRow(int row)
{
    return row >= PointRow::AreaName && row <= PointRow::Amplification;
}

std::optional<float> CoordinateOf(const QString& text)
{
    try {
        return TextToNumber<float>(text);
    } catch (const TConvertError&) {
        return std::nullopt; // the information command cannot read it either
    }
}

} // namespace

// Reads the coordinates already in the grid; information rows present before wrapping stay unbound
// until one is written through SetCell.
TPointBoundGrid::TPointBoundGrid(IPointGrid& cells)
    : FCells(cells)
    , FLatitude(CoordinateOf(cells.Cell(1, PointRow::Latitude)))
    , FLongitude(CoordinateOf(cells.Cell(1, PointRow::Longitude)))
{
}

QString TPointBoundGrid::Cell(int column, int row) const
{
    return FCells.Cell(column, row);
}

void TPointBoundGrid::SetCell(int column, int row, const QString& text)
{
    FCells.SetCell(column, row, text);
    if (column != 1)
        return;
    if (row == PointRow::Latitude)
        SetCoordinate(FLatitude, text);
    else if (row == PointRow::Longitude)
        SetCoordinate(FLongitude, text);
    else if (IsInformationRow(row))
        FInformationBound = true;
}

void TPointBoundGrid::SetCoordinate(TCoordinate& coordinate, const QString& text)
{
    const TCoordinate written = CoordinateOf(text);
    // Parsed values are compared, so "35.0" and "35.00" give the same float and count as no
    // change; two unreadable texts also compare equal.
    if (written == coordinate)
        return;
    coordinate = written;
    ++FPointChanges;
    if (!FInformationBound)
        return;
    FInformationBound = false;
    // Empties through FCells rather than SetCell, so the emptying itself does not bind the rows
    // again.
    for (int row = PointRow::AreaName; row <= PointRow::Amplification; ++row)
        FCells.SetCell(1, row, QString());
    if (OnInformationDropped)
        OnInformationDropped();
}
