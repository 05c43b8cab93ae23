#include "core/area/MeshCode.h"

#include <QTest>

#include <cmath>
#include <limits>

// The expected codes are derived by hand from the mesh definition (quarter counts of 1/480
// degree of latitude and 1/320 of longitude, divided down through the 1st, 2nd and 3rd
// meshes); each was checked again by exact rational arithmetic in seconds of arc.
class TestMeshCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codes_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("code"); // empty: no mesh
        QTest::newRow("Tokyo Station") << 35.681236 << 139.767125 << "5339461132";
        QTest::newRow("1st mesh corner: the north-east mesh") << 36.0 << 140.0 << "5440000011";
        QTest::newRow("just south-west of that corner") << 35.99999 << 139.99999 << "5339779944";
        QTest::newRow("2nd mesh corner, halfway in the 1st") << 35.5 << 139.5 << "5339240011";
        QTest::newRow("quarter edges held exactly in binary") << 35.6875 << 139.6875 << "5339452531";
        QTest::newRow("a hair south-west of them") << 35.687499999 << 139.687499999 << "5339452424";
        // The finest point a decimal of twelve places can write beside them, 3.2e-10 of a quarter
        // mesh away: still south-west, however close to the edge.
        QTest::newRow("twelve decimals south-west of them") << 35.687499999999 << 139.687499999999 << "5339452424";
        // 20.0125 = 9606/480 has no exact double; the nearest lies below the edge.
        QTest::newRow("decimal edges without exact doubles") << 20.0125 << 139.003125 << "3039001032";
        QTest::newRow("Okinotorishima") << 20.4225 << 136.0811 << "3036500632";
        QTest::newRow("Wakkanai") << 45.415 << 141.673 << "6841059344";
        QTest::newRow("south-west end of the codes") << 0.0 << 100.0 << "0000000011";
        QTest::newRow("north-east end of the codes") << 66.666 << 180.0 << "9980709033";
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("south of the equator") << -0.001 << 139.0 << "";
        QTest::newRow("latitude 66 2/3") << 200.0 / 3 << 139.0 << "";
        QTest::newRow("west of 100 degrees") << 35.0 << 99.999 << "";
        QTest::newRow("east of 180 degrees") << 35.0 << 180.001 << "";
        QTest::newRow("NaN latitude") << nan << 139.0 << "";
        QTest::newRow("NaN longitude") << 35.0 << nan << "";
        QTest::newRow("infinite longitude") << 35.0 << infinity << "";
        QTest::newRow("huge latitude") << 1e300 << 139.0 << "";
    }
    void codes()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, code);
        QCOMPARE(QuarterMeshCode(latitude, longitude).value_or(QString()), code);
        const std::optional<std::int64_t> number = QuarterMeshNumber(latitude, longitude);
        QCOMPARE(number.has_value(), !code.isEmpty());
        if (number) {
            QCOMPARE(*number, code.toLongLong());
            QCOMPARE(QuarterMeshText(*number), code);
        }
    }

    // Every finite-decimal edge of the quarter meshes over Japan, and the point 1e-9 degree
    // south-west of it: the edge starts the next mesh, the point just below ends the last.
    void everyEdgeBelongsNorthEast()
    {
        for (int quarter = 20 * 480; quarter <= 46 * 480; quarter += 3) { // k/480 is a finite decimal when 3 divides k
            const double edge = quarter / 480.0;
            const QString on = QuarterMeshCode(edge, 140.0).value();
            const QString below = QuarterMeshCode(edge - 1e-9, 140.0).value();
            QVERIFY2(on != below, qPrintable(QString::number(edge, 'g', 17)));
            QCOMPARE(on, QuarterMeshCode(edge + 1e-9, 140.0).value());
        }
        for (int quarter = 122 * 320; quarter <= 154 * 320; ++quarter) {
            const double edge = quarter / 320.0;
            const QString on = QuarterMeshCode(35.0, edge).value();
            QVERIFY2(on != QuarterMeshCode(35.0, edge - 1e-9).value(), qPrintable(QString::number(edge, 'g', 17)));
            QCOMPARE(on, QuarterMeshCode(35.0, edge + 1e-9).value());
        }
    }
};

QTEST_APPLESS_MAIN(TestMeshCode)
#include "tst_MeshCode.moc"
