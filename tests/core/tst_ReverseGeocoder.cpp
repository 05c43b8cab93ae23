/*
 * Checks two steps of the point lookup. ReverseAddressOf reads the service's JSON body into a
 * municipality code and a town name; it returns no address when the body holds no results and
 * throws TException for a body it refuses. TMunicipalityAreas then finds a table row from that
 * code and town, and the town chooses among rows when one municipality spans several areas. Its
 * constructor throws TException for a malformed or missing file.
 */
#include "core/area/MunicipalityAreas.h"
#include "core/area/ReverseGeocoder.h"
#include "core/base/Exception.h"

#include <QTest>

// The reverse geocoder's answers as the service writes them, and the municipal-code table
// the program carries, read together as the point lookup reads them.
class TestReverseGeocoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("code"); // "-" for no municipality, "!" for a refused answer
        QTest::addColumn<QString>("town");
        QTest::newRow("ward") << QByteArray(R"({"results":{"muniCd":"13101","lv01Nm":"丸の内一丁目"}})") << "13101"
                              << "丸の内一丁目";
        // A four-digit code is padded back to five digits with a leading zero.
        QTest::newRow("leading zero dropped")
            << QByteArray(R"({"results":{"muniCd":"1101","lv01Nm":"北一条西二丁目"}})") << "01101"
            << "北一条西二丁目";
        // The full-width hyphen stands for no town name and becomes an empty town, as a missing
        // field does.
        QTest::newRow("no town names") << QByteArray(R"({"results":{"muniCd":"13307","lv01Nm":"－"}})") << "13307"
                                       << "";
        QTest::newRow("no town field") << QByteArray(R"({"results":{"muniCd":"13307"}})") << "13307"
                                       << "";
        // Both fields are trimmed.
        QTest::newRow("blanks around") << QByteArray(R"({"results":{"muniCd":" 42202 ","lv01Nm":" 宇久町平 "}})")
                                       << "42202"
                                       << "宇久町平";
        // An object without results is no address rather than a failure.
        QTest::newRow("at sea") << QByteArray("{}") << "-"
                                << "";
        // A UTF-8 byte order mark and blanks around the object are tolerated.
        QTest::newRow("byte order mark and blanks") << QByteArray("\xef\xbb\xbf {} \n") << "-"
                                                    << "";
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << "!"
                                  << "";
        QTest::newRow("array") << QByteArray("[]") << "!"
                               << "";
        QTest::newRow("empty body") << QByteArray() << "!"
                                    << "";
        QTest::newRow("results not an object") << QByteArray(R"({"results":[]})") << "!"
                                               << "";
        // A code given as a JSON number, one holding a letter, one of six digits and an empty one
        // are all refused.
        QTest::newRow("code as a number") << QByteArray(R"({"results":{"muniCd":13101}})") << "!"
                                          << "";
        QTest::newRow("code too long") << QByteArray(R"({"results":{"muniCd":"131010"}})") << "!"
                                       << "";
        QTest::newRow("code with a letter") << QByteArray(R"({"results":{"muniCd":"1310a"}})") << "!"
                                            << "";
        QTest::newRow("code empty") << QByteArray(R"({"results":{"muniCd":""}})") << "!"
                                    << "";
    }
    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, code);
        QFETCH(QString, town);
        // A refusal must throw, unlike "-", a body with no municipality, which returns an empty
        // optional.
        if (code == u"!") {
            QVERIFY_THROWS_EXCEPTION(TException, ReverseAddressOf(answer));
            return;
        }
        const std::optional<TReverseAddress> address = ReverseAddressOf(answer);
        QCOMPARE(address.has_value(), code != u"-");
        if (address) {
            QCOMPARE(address->MunicipalityCode, code);
            QCOMPARE(address->Town, town);
        }
    }

    void municipalities_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QStringList>("expected"); // area name, area code, prefecture, municipality; empty: none
        QTest::newRow("ward") << "13101"
                              << "丸の内一丁目" << QStringList{"東京都２３区", "350", "東京都", "千代田区"};
        QTest::newRow("district town") << "13308"
                                       << "氷川" << QStringList{"東京都多摩西部", "352", "東京都", "西多摩郡奥多摩町"};
        QTest::newRow("ward of a designated city")
            << "01101"
            << "" << QStringList{"石狩地方中部", "101", "北海道", "札幌市中央区"};
        QTest::newRow("Nara") << "29201"
                              << "二条大路南" << QStringList{"奈良県", "540", "奈良県", "奈良市"};
        // One code, two areas: the town decides, 宇久町平 giving the 五島 area and 八幡町 the northern one.
        QTest::newRow("island town of Sasebo") << "42202"
                                               << "宇久町平" << QStringList{"長崎県五島", "737", "長崎県", "佐世保市"};
        QTest::newRow("Sasebo") << "42202"
                                << "八幡町" << QStringList{"長崎県北部", "730", "長崎県", "佐世保市"};
        // Within 薩摩川内市, 里町里 and 鹿島町藺牟田 fall in area 775, while 上川内町 and the cut-short 上甑 fall in
        // 770.
        QTest::newRow("Satsumasendai, Sato")
            << "46215"
            << "里町里" << QStringList{"鹿児島県甑島", "775", "鹿児島県", "薩摩川内市"};
        QTest::newRow("Satsumasendai, Kashima")
            << "46215"
            << "鹿島町藺牟田" << QStringList{"鹿児島県甑島", "775", "鹿児島県", "薩摩川内市"};
        QTest::newRow("Satsumasendai, Kamikawauchi")
            << "46215"
            << "上川内町" << QStringList{"鹿児島県薩摩", "770", "鹿児島県", "薩摩川内市"};
        QTest::newRow("town name cut short") << "46215"
                                             << "上甑" << QStringList{"鹿児島県薩摩", "770", "鹿児島県", "薩摩川内市"};
        // A row with an empty area name and code is still found, with its prefecture and
        // municipality.
        QTest::newRow("Northern Territories") << "01695"
                                              << "" << QStringList{"", "", "北海道", "色丹郡色丹村"};
        QTest::newRow("unknown code") << "99999"
                                      << "" << QStringList{};
        // The older code 04423 still finds 富谷市.
        QTest::newRow("GSI's old code of Tomiya") << "04423"
                                                  << "" << QStringList{"宮城県中部", "222", "宮城県", "富谷市"};
    }
    void municipalities()
    {
        QFETCH(QString, code);
        QFETCH(QString, town);
        QFETCH(QStringList, expected);
        // Static, so the table is built once for all rows of the data.
        static const TMunicipalityAreas table;
        const TMunicipalityArea* row = table.Find(code, town);
        QCOMPARE(row != nullptr, !expected.isEmpty());
        if (row)
            QCOMPARE((QStringList{row->AreaName, row->AreaCode, row->PrefName, row->CityName}), expected);
    }

    void malformedTableIsRefused()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("table.txt"));
        // Each text is a single row ending in CRLF: one with a field fewer, one with area code 999
        // and one with a four-digit code; each must be refused.
        const QList<QByteArray> tables = {"13101,,350,東京都\r\n", "13101,,999,東京都,千代田区\r\n",
                                          "1310,,350,東京都,千代田区\r\n"};
        for (const QByteArray& bytes : tables) {
            QFile file(path);
            // Truncate makes each table replace the last one in the same file.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The length of the write is checked, so a short write cannot pass for a refused
            // table.
            QCOMPARE(file.write(bytes), bytes.size());
            file.close();
            QVERIFY_THROWS_EXCEPTION(TException, TMunicipalityAreas{path});
        }
        // A file that does not exist is refused too.
        QVERIFY_THROWS_EXCEPTION(TException, TMunicipalityAreas{directory.filePath(QStringLiteral("missing.txt"))});
    }
};

QTEST_GUILESS_MAIN(TestReverseGeocoder)
#include "tst_ReverseGeocoder.moc"
