/*
 * Checks TPointBoundGrid, which passes writes through to a TPointGrid and ties the information
 * rows 2 to 6 of the value column to the point held in rows 0 and 1. When a write moves the point
 * to another number while any information row holds text, those rows are emptied,
 * OnInformationDropped fires once, and PointChanges counts each move. Steps are short texts that
 * Write turns into SetCell calls on the wrapper, and the results are read back from the wrapped
 * grid.
 */
#include "app/support/PointBoundGrid.h"

#include <QTest>

namespace {

// "r=text" writes text into row r of the value column, "k r=text" into the key column.
void Write(IPointGrid& grid, const QString& step)
{
    // A "k " prefix sends the write to column 0, the key column; otherwise it goes to column 1,
    // the values.
    const bool key = step.startsWith(QStringLiteral("k "));
    const QString cell = key ? step.mid(2) : step;
    const qsizetype equals = cell.indexOf(u'=');
    grid.SetCell(key ? 0 : 1, cell.left(equals).toInt(), cell.mid(equals + 1));
}

const QStringList Tokyo = {"0=35.681236", "1= 139.767125"};
const QStringList Information = {"2=東京都２３区", "3=350", "4=東京都", "5=千代田区", "6=1.29"};
const QStringList Emptied = {"", "", "", "", ""};
const QStringList Kept = {"東京都２３区", "350", "東京都", "千代田区", "1.29"};

} // namespace

class TestPointBoundGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void informationGoesWithItsPoint_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("information"); // rows 2..6 afterwards
        QTest::addColumn<int>("drops");
        QTest::addColumn<int>("changes"); // of the point, after Tokyo was written
        QTest::newRow("the same point again") << Tokyo + Information + Tokyo << Kept << 0 << 0;
        // Texts that read to the same single are the same point: 139.767120361328 is 139.767125
        // rounded to a single, and "+139.767125 " adds only a sign and a blank.
        QTest::newRow("the same point as other texts")
            << Tokyo + Information + QStringList{"0=35.6812362670898", "1=139.767120361328", "1=+139.767125 "} << Kept
            << 0 << 0;
        QTest::newRow("latitude moves") << Tokyo + Information + QStringList{"0=35.7"} << Emptied << 1 << 1;
        QTest::newRow("longitude moves") << Tokyo + Information + QStringList{"1=139.8"} << Emptied << 1 << 1;
        QTest::newRow("both move, one drop")
            << Tokyo + Information + QStringList{"0=35.7", "1=139.8"} << Emptied << 1 << 2;
        QTest::newRow("moved and back: still gone")
            << Tokyo + Information + QStringList{"0=35.7"} + Tokyo << Emptied << 1 << 2;
        QTest::newRow("to no number") << Tokyo + Information + QStringList{"0="} << Emptied << 1 << 1;
        // Two texts that are neither of them a usable number, 1e39 being beyond a single, count as
        // no move.
        QTest::newRow("from one text that is no number to another: no change")
            << QStringList{"0=north", "1=east"} + Information + QStringList{"0=south", "1=1e39"} << Kept << 0 << 0;
        // A move with no information present counts as a change but drops nothing.
        QTest::newRow("moved before the information came")
            << Tokyo + QStringList{"0=35.7"} + Information << Kept << 0 << 1;
        QTest::newRow("written again for the new point")
            << Tokyo + Information + QStringList{"0=35.7"} + Information << Kept << 1 << 1;
        QTest::newRow("one information row binds them all")
            << Tokyo + QStringList{"6=error", "0=35.7"} << Emptied << 1 << 1;
        // Key cells and row 7 are not information, and a key written in row 0 does not move the
        // point.
        QTest::newRow("keys and the last row are no information")
            << Tokyo + QStringList{"k 2=key", "7=x", "k 0=緯度", "0=35.7"} << Emptied << 0 << 1;
    }
    void informationGoesWithItsPoint()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, information);
        QFETCH(int, drops);
        QFETCH(int, changes);
        TPointGrid cells;
        TPointBoundGrid grid(cells);
        int dropped = 0;
        grid.OnInformationDropped = [&] { ++dropped; };
        quint64 changesBefore = 0;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            Write(grid, steps[i]);
            // The first two steps always write the first point, so only changes after them are
            // counted.
            if (i == 1)
                changesBefore = grid.PointChanges(); // Tokyo (or the first point) has been written
        }
        QStringList rows;
        // Rows are read from the wrapped grid rather than through the wrapper, so what the wrapper
        // emptied is seen where it is stored.
        for (int row = PointRow::AreaName; row <= PointRow::Amplification; ++row)
            rows << cells.Cell(1, row);
        QCOMPARE(rows, information);
        QCOMPARE(dropped, drops);
        QCOMPARE(int(grid.PointChanges() - changesBefore), changes);
        // The shown cells are the grid's cells, written as given.
        QCOMPARE(grid.Cell(1, PointRow::Latitude), cells.Cell(1, PointRow::Latitude));
    }

    void startsFromThePointTheCellsHold()
    {
        TPointGrid cells;
        cells.SetCell(1, PointRow::Latitude, QStringLiteral("35"));
        cells.SetCell(1, PointRow::Longitude, QStringLiteral("139"));
        // The wrapper takes the point the cells already hold: 35.0 is the same number as 35, so no
        // change is counted and the information written before it stays.
        TPointBoundGrid grid(cells);
        grid.SetCell(1, PointRow::Amplification, QStringLiteral("1.29"));
        grid.SetCell(1, PointRow::Latitude, QStringLiteral("35.0"));
        QCOMPARE(grid.PointChanges(), quint64(0));
        QCOMPARE(cells.Cell(1, PointRow::Amplification), QStringLiteral("1.29"));
    }
};

QTEST_GUILESS_MAIN(TestPointBoundGrid)
#include "tst_PointBoundGrid.moc"
