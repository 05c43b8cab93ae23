#pragma once

#include "core/point/PointGrid.h"

#include <QtGlobal>

#include <functional>
#include <optional>

// A point grid whose information rows (area name to amplification) belong to the point that
// the coordinate rows held when they were written. When the point changes afterwards, by
// whatever path, those rows are emptied: a copy line must never pair one point's coordinates
// with the area or the amplification of another.
//
// The point is kept as the information command reads it, as two single-precision numbers
// (a cell that is no number counts as no number), taken from each coordinate text as it is
// written. The same point written as another text (the page's six decimals, a page call's
// fifteen digits, a blank in front) is no change.
class TPointBoundGrid : public IPointGrid {
public:
    // cells: the grid that shows the rows; it must outlive this.
    explicit TPointBoundGrid(IPointGrid& cells);

    QString Cell(int column, int row) const override;
    // A value written into an information row binds those rows to the point as it is now.
    void SetCell(int column, int row, const QString& text) override;

    // Counts the changes of the point: the same count means the point has not moved since.
    quint64 PointChanges() const { return FPointChanges; }

    // Called after information rows bound to an earlier point have been emptied.
    std::function<void()> OnInformationDropped;

private:
    using TCoordinate = std::optional<float>;

    void SetCoordinate(TCoordinate& coordinate, const QString& text);

    IPointGrid& FCells;
    TCoordinate FLatitude;
    TCoordinate FLongitude;
    bool FInformationBound = false;
    quint64 FPointChanges = 0;
};
