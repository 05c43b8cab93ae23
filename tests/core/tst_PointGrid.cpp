/*
 * Checks CopyLine, which joins rows 0 to 6 of a TPointGrid's value column into a single line of
 * "label=value" pairs, separated by commas, under fixed labels.
 */
#include "core/point/PointGrid.h"

#include <QTest>

class TestPointGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyLine_data()
    {
        QTest::addColumn<QStringList>("values"); // rows 0..7
        QTest::addColumn<QString>("line");
        QTest::newRow("every value empty")
            << QStringList(8, QString()) << "緯度=,経度=,エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=";
        QTest::newRow("a whole point")
            << QStringList{"35.6812362670898", " 139.767120361328", "東京都２３区", "350",
                           "東京都",           "千代田区",          "1.29",         ""}
            << "緯度=35.6812362670898,経度= 139.767120361328,エリア名=東京都２３区,エリアコード=350,"
               "都道府県=東京都,市区町村=千代田区,地盤増幅率=1.29";
        // Commas and equals signs inside values are not escaped.
        QTest::newRow("separators inside values stay as they are")
            << QStringList{"a,b", "c=d", "", "", "", "", "error", ""}
            << "緯度=a,b,経度=c=d,エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率=error";
        QTest::newRow("row 7 is never copied")
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "never"}
            << "緯度=1,経度=2,エリア名=3,エリアコード=4,都道府県=5,市区町村=6,地盤増幅率=7";
    }
    void copyLine()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, line);
        TPointGrid grid;
        for (int row = 0; row < values.size(); ++row)
            grid.SetCell(1, row, values[row]);
        // Labels still come out although every key cell but row 7's is empty, so they are not
        // taken from the key column.
        grid.SetCell(0, 7, QStringLiteral("not a key"));
        QCOMPARE(CopyLine(grid), line);
    }
};

QTEST_GUILESS_MAIN(TestPointGrid)
#include "tst_PointGrid.moc"
