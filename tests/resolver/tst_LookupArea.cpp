#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Shinjuku = "東京都２３区\t350\t東京都\t新宿区\n";
const QByteArray Sapporo = "石狩地方中部\t101\t北海道\t札幌市\n";
const QByteArray Uku = "長崎県五島\t737\t長崎県\t佐世保市宇久町\n";
const QByteArray HinodeTown = "東京都多摩西部\t352\t東京都\t西多摩郡日の出町\n";
const QByteArray Miyake = "三宅島\t357\t東京都\t三宅村\n";
const QByteArray NoArea = "\t\t\t\n";

} // namespace

class TestLookupArea : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(FWorkDir.isValid()); }

    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("addresses as arguments")
            << QStringList{"area", "東京都新宿区西新宿", "新宿区西新宿", "長崎県佐世保市宇久町平"}
            << QByteArray("北海道札幌市\n") << Shinjuku + NoArea + Uku;
        QTest::newRow("blank argument has no area of its own")
            << QStringList{"area", "東京都新宿区", "  "} << QByteArray() << Shinjuku + NoArea;
        QTest::newRow("standard input, CR LF and LF")
            << QStringList{"area"} << QByteArray("東京都新宿区\r\n北海道札幌市中央区\n長崎県佐世保市宇久町\r\n")
            << Shinjuku + Sapporo + Uku;
        QTest::newRow("last line without line end")
            << QStringList{"area"} << QByteArray("北海道札幌市\n東京都新宿区") << Sapporo + Shinjuku;
        QTest::newRow("empty and blank lines")
            << QStringList{"area"} << QByteArray("東京都新宿区\n\r\n \t\nTokyo\n") << Shinjuku + NoArea + NoArea + NoArea;
        QTest::newRow("no input") << QStringList{"area"} << QByteArray() << QByteArray();
        QTest::newRow("other written forms, partial names")
            << QStringList{"area"} << QByteArray("東京都日の出町平井\n東京都三宅島三宅村阿古\n東京都あああ\n東京都西多摩郡\n")
            << HinodeTown + Miyake + NoArea + NoArea;
    }
    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QProcess lookup;
        Start(lookup, arguments);
        lookup.write(input);
        lookup.closeWriteChannel();
        QVERIFY(lookup.waitForFinished(30000));
        QCOMPARE(lookup.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lookup.readAllStandardError(), QByteArray());
        QCOMPARE(lookup.readAllStandardOutput(), output);
        QCOMPARE(lookup.exitCode(), 0);
        QVERIFY(!QDir(FWorkDir.path()).exists(u"HelperError.log"_s));
    }

    void answersEachLineBeforeTheNextArrives()
    {
        QProcess lookup;
        Start(lookup, {u"area"_s});
        for (const auto& [address, answer] :
             {std::pair{"東京都新宿区西新宿\n", Shinjuku}, std::pair{"北海道札幌市\r\n", Sapporo}}) {
            lookup.write(address);
            QByteArray received;
            while (!received.endsWith('\n') && lookup.waitForReadyRead(30000))
                received += lookup.readAllStandardOutput();
            QCOMPARE(received, answer);
        }
        lookup.closeWriteChannel();
        QVERIFY(lookup.waitForFinished(30000));
        QCOMPARE(lookup.exitCode(), 0);
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no subcommand") << QStringList{};
        QTest::newRow("unknown subcommand") << QStringList{"bogus", "東京都"};
        QTest::newRow("subcommands are case-sensitive") << QStringList{"Area", "東京都"};
    }
    void badUsage()
    {
        QFETCH(QStringList, arguments);
        QProcess lookup;
        Start(lookup, arguments);
        lookup.closeWriteChannel();
        QVERIFY(lookup.waitForFinished(30000));
        QCOMPARE(lookup.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lookup.exitCode(), 2);
        QCOMPARE(lookup.readAllStandardOutput(), QByteArray());
        const QByteArray usage = lookup.readAllStandardError();
        QVERIFY2(usage.startsWith("usage: sondrava-lookup SUBCOMMAND") && usage.contains("area [ADDRESS...]"),
                 usage.constData());
    }

private:
    void Start(QProcess& lookup, const QStringList& arguments)
    {
        lookup.setWorkingDirectory(FWorkDir.path());
        lookup.start(QStringLiteral(SONDRAVA_LOOKUP), arguments);
        QVERIFY(lookup.waitForStarted());
    }

    QTemporaryDir FWorkDir;
};

QTEST_GUILESS_MAIN(TestLookupArea)
#include "tst_LookupArea.moc"
