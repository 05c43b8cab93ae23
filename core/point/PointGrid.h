#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The key/value rows that describe one point. The window's grid is the only store of the
// point's data; the headless tool keeps the same rows in memory.
namespace PointRow {
enum : int { Latitude, Longitude, AreaName, AreaCode, PrefName, CityName, Amplification, Unused, Count };
}

// Keys of rows 0..6 (row 7 has none).
const QStringList& PointGridKeys();

class IPointGrid {
public:
    virtual ~IPointGrid() = default;
    // column 0 holds the keys, column 1 the values
    virtual QString Cell(int column, int row) const = 0;
    virtual void SetCell(int column, int row, const QString& text) = 0;
};

// The grid in memory, keys written.
class TPointGrid : public IPointGrid {
public:
    TPointGrid();
    QString Cell(int column, int row) const override;
    void SetCell(int column, int row, const QString& text) override;

private:
    std::array<std::array<QString, 2>, PointRow::Count> FCells;
};

// key=value of rows 0..6 joined by ",", exactly as the cells stand (no quoting).
QString CopyLine(const IPointGrid& grid);
