/*
 * Tests TAreaCode, which turns an address into an area name, area code, prefecture and
 * municipality from three tables: City rows with codes, area rows naming codes, and forms that
 * stand for City rows. The default constructor loads the embedded tables, while the three-path
 * constructor loads Qt resources, here fixtures or the missing ":/nowhere" paths. init runs before
 * every test function, so tests that expect a clean load check that HelperError.log does not
 * exist, and missingTableIsLoggedOnce reads its single entry. The Rows helpers flatten the
 * resolver's lists into pairs so that QCOMPARE can show where they differ.
 */
#include "core/area/AreaCode.h"
#include "core/system/AppState.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString FixtureAreaName = QStringLiteral(":/fixtures/AreaName");
const QString FixtureAreaCode = QStringLiteral(":/fixtures/AreaCode");
const QString FixtureAreaForm = QStringLiteral(":/fixtures/AreaForm");
const QString OrphanAreaForm = QStringLiteral(":/fixtures/AreaFormOrphan");
// Resource paths that do not exist, so loading the matching table fails and a message is logged.
const QString MissingAreaName = QStringLiteral(":/nowhere/AreaName");
const QString MissingAreaCode = QStringLiteral(":/nowhere/AreaCode");
const QString MissingAreaForm = QStringLiteral(":/nowhere/AreaForm");

using TRows = QList<QPair<QString, QString>>;

// Pairs keep the resolver's own order, so the comparisons below check row order too.
TRows CityRows(const TAreaCode& resolver)
{
    TRows rows;
    for (const TCityRec& row : resolver.CityList())
        rows.append({row.City, row.Code});
    return rows;
}

TRows CodeRows(const TAreaCode& resolver)
{
    TRows rows;
    for (const TAreaCodeRec& row : resolver.CodeList())
        rows.append({row.Name, row.Code});
    return rows;
}

TRows FormRows(const TAreaCode& resolver)
{
    TRows rows;
    for (const TAreaFormRec& row : resolver.FormList())
        rows.append({row.Form, row.City});
    return rows;
}

// The order is area name, area code, prefecture, municipality, which is the order every expected
// QStringList below uses.
QStringList Results(const TAreaCode& resolver)
{
    return {resolver.AreaName(), resolver.AreaCode(), resolver.PrefName(), resolver.CityName()};
}

// The committed table as plain "first,second[,...]" lines after a BOM, each ended by CR LF.
TRows CommittedRows(const QString& fileName)
{
    // Reads the file from the source tree, so the test compares the file on disk with what the
    // default constructor loads. A failed open, a missing BOM or a missing final CR LF gives an
    // empty list, which then fails the size checks.
    QFile file(QStringLiteral(SONDRAVA_SOURCE_DIR "/core/area/tables/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF") || !bytes.endsWith("\r\n"))
        return {};
    // Drops the three BOM bytes and the final CR LF, so splitting yields no empty last line. For
    // example, a BOM plus "a,1\r\n" is 8 bytes, and sliced(3, 3) leaves "a,1".
    const QString text = QString::fromUtf8(bytes.sliced(3, bytes.size() - 5));
    TRows rows;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        const QStringList fields = line.split(u',');
        // value() gives an empty string for a line without a comma, and fields after the second
        // are ignored, as the helpers above carry only two.
        rows.append({fields.value(0), fields.value(1)});
    }
    return rows;
}

} // namespace

class TestAreaCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(FLogDir.isValid());
        // The tests expect the resolver's log, HelperError.log, in AppDirectory, which here is the
        // temporary directory.
        AppDirectory = FLogDir.path();
        // The directory lives as long as the test object, so without this an entry from an earlier
        // test function would still be there.
        QFile::remove(LogPath());
    }

    // TakeCsvField returns the text before the first comma and leaves in the line what follows
    // that comma. No blanks are trimmed, and a line without a comma is used up whole.
    void takeCsvField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("rest");
        QTest::newRow("first of three") << "石狩地方北部,100,10"
                                        << "石狩地方北部"
                                        << "100,10";
        QTest::newRow("second of three") << "100,10"
                                         << "100"
                                         << "10";
        QTest::newRow("last") << "10"
                              << "10"
                              << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("leading comma") << ",350"
                                       << ""
                                       << "350";
        QTest::newRow("trailing comma") << "名前,"
                                        << "名前"
                                        << "";
        QTest::newRow("blanks kept") << " 東京都 , 350"
                                     << " 東京都 "
                                     << " 350";
    }
    void takeCsvField()
    {
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(QString, rest);
        QCOMPARE(TakeCsvField(line), field);
        // line is passed by reference and must be consumed up to and including the comma.
        QCOMPARE(line, rest);
    }

    // MatchLength counts the equal leading UTF-16 code units of two strings, with no case or width
    // folding.
    void matchLength_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("length");
        QTest::newRow("row inside address") << "東京都新宿区"
                                            << "東京都新宿区西新宿" << 6;
        QTest::newRow("address inside row") << "東京都新宿区"
                                            << "東京都" << 3;
        QTest::newRow("equal") << "北海道"
                               << "北海道" << 3;
        QTest::newRow("first differs") << "新潟県三島郡"
                                       << "東京都" << 0;
        QTest::newRow("one empty") << ""
                                   << "東京都" << 0;
        QTest::newRow("no case folding") << "Tokyo"
                                         << "tokyo" << 0;
        QTest::newRow("no width folding") << "２３区"
                                          << "23区" << 0;
        QTest::newRow("leading blank") << "東京都"
                                       << " 東京都" << 0;
        // 𠮷 and 𠮟 share their high surrogate: lengths count UTF-16 code units.
        QTest::newRow("surrogates") << u"\U00020BB7野"_s << u"\U00020B9F野"_s << 1;
    }
    void matchLength()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, length);
        QCOMPARE(MatchLength(a, b), length);
        // Swapping the arguments must give the same length.
        QCOMPARE(MatchLength(b, a), length);
    }

    void embeddedTablesAreTheCommittedOnes()
    {
        // A default-constructed resolver must hold the committed files row for row. The exact
        // counts stop two empty or truncated lists from comparing equal, and the absent log shows
        // that the load wrote no error.
        const TAreaCode resolver;
        const TRows cities = CommittedRows(QStringLiteral("AreaName.txt"));
        const TRows areas = CommittedRows(QStringLiteral("AreaCode.txt"));
        const TRows forms = CommittedRows(QStringLiteral("AreaForm.txt"));
        QCOMPARE(cities.size(), 1293);
        QCOMPARE(areas.size(), 189);
        QVERIFY(forms.size() > 800);
        QCOMPARE(CityRows(resolver), cities);
        QCOMPARE(CodeRows(resolver), areas);
        QCOMPARE(FormRows(resolver), forms);
        QVERIFY(!QFile::exists(LogPath()));
    }

    void loadsTheLineFormatEdgeCases()
    {
        // The fixture lines test parsing: the City table and the forms are trimmed at the ends of
        // each line, the AreaCode table is not, and rows come out in the fixture's order.
        const TAreaCode resolver(FixtureAreaName, FixtureAreaCode, FixtureAreaForm);
        const TRows cities = {
            {u"東京都新宿区 "_s, u"350"_s},   // blanks around go, the one before the comma stays
            {u"大阪府大阪市"_s, u"520"_s},    // LF line end, fields after the second dropped
            {u"岐阜県無番地村"_s, QString()}, // no comma
            {QString(), u"360"_s},            // empty City
            {u"京都府京都市　"_s, u"511"_s},  // U+3000 is no blank; ended by a lone CR
            {u"ほげ市"_s, u"999"_s},
            {u"北海道札幌市"_s, u"101"_s}, // leading tab; last line without line end
        };
        const TRows areas = {
            {u"東京都２３区"_s, u"350"_s}, {u"   "_s, QString()}, // a line of blanks is a row; the empty line is not
            {u" 大阪府北部 "_s, u"520"_s},                        // this table is not trimmed
            {u"大阪府の別名"_s, u"520"_s}, {u"コードなし"_s, QString()}, {u"名前だけ"_s, QString()},
            {u"石狩地方中部"_s, u"101"_s}, {u"京都府南部"_s, u"511"_s},
        };
        const TRows forms = {
            {u"大阪府おおさか市"_s, u"大阪府大阪市"_s},
            {u"大阪府大阪市北区梅田"_s, u"北海道札幌市"_s}, // trimmed, fields after the second dropped
            {QString(), u"大阪府大阪市"_s},
            {u"岐阜県むばんち村"_s, u"岐阜県無番地村"_s}, // last line without line end
        };
        QCOMPARE(CityRows(resolver), cities);
        QCOMPARE(CodeRows(resolver), areas);
        QCOMPARE(FormRows(resolver), forms);
        QVERIFY(!QFile::exists(LogPath()));
    }

    void resolvesWithFixtureTables_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("results");
        // Each case uses a fresh fixture resolver. The result comes from the longest City or form
        // that the address begins with in full, and a form stands for the row whose City it names.
        QTest::newRow("whole row with its inner blank")
            << "東京都新宿区 西新宿" << QStringList{"東京都２３区", "350", "東京都", "新宿区"};
        // The City is "東京都新宿区 " with its blank, so an address without the blank does not begin
        // with all of it.
        QTest::newRow("row less its trailing blank is no whole row")
            << "東京都新宿区西新宿" << QStringList{"", "", "", ""};
        QTest::newRow("form names its row")
            << "大阪府おおさか市北区" << QStringList{"大阪府の別名", "520", "大阪府", "大阪市"};
        // The form "大阪府大阪市北区梅田" is 10 characters against the row's 6 and names 北海道札幌市, so code 101
        // and its area come back.
        QTest::newRow("longer form beats the row it begins with")
            << "大阪府大阪市北区梅田一丁目" << QStringList{"石狩地方中部", "101", "北海道", "札幌市"};
        // Cut one character short, the form no longer fits whole, so 大阪府大阪市 wins with 520.
        QTest::newRow("shorter row where the longer form is not whole")
            << "大阪府大阪市北区梅" << QStringList{"大阪府の別名", "520", "大阪府", "大阪市"};
        QTest::newRow("form of a row without code") << "岐阜県むばんち村" << QStringList{"", "", "岐阜県", "無番地村"};
        // Two area rows carry 520, and the later one, 大阪府の別名, names it.
        QTest::newRow("last area with the code wins")
            << "大阪府大阪市北区" << QStringList{"大阪府の別名", "520", "大阪府", "大阪市"};
        QTest::newRow("row without code") << "岐阜県無番地村" << QStringList{"", "", "岐阜県", "無番地村"};
        // Without a prefecture, the whole City is the municipality; no area row has 999, so the
        // area name stays empty.
        QTest::newRow("code without area, row without prefecture")
            << "ほげ市一丁目" << QStringList{"", "999", "", "ほげ市"};
        QTest::newRow("municipality keeps U+3000")
            << "京都府京都市　中京区" << QStringList{"京都府南部", "511", "京都府", "京都市　"};
        // The empty City and the empty form begin every address; neither may stand for one.
        QTest::newRow("no row") << "沖縄県那覇市" << QStringList{"", "", "", ""};
    }
    void resolvesWithFixtureTables()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, results);
        TAreaCode resolver(FixtureAreaName, FixtureAreaCode, FixtureAreaForm);
        resolver.setAddress(address);
        QCOMPARE(Results(resolver), results);
    }

    // Each case loads one table that is missing or holds orphan forms, then checks the list sizes,
    // one resolution and the single log entry.
    void missingTableIsLoggedOnce_data()
    {
        QTest::addColumn<QString>("areaNameResource");
        QTest::addColumn<QString>("areaCodeResource");
        QTest::addColumn<QString>("areaFormResource");
        QTest::addColumn<int>("cityRows");
        QTest::addColumn<int>("codeRows");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("message");
        QTest::newRow("AreaName: both lists stay empty")
            << MissingAreaName << FixtureAreaCode << FixtureAreaForm << 0 << 0 << "北海道札幌市"
            << QStringList{"", "", "", ""} << u"Resource %1 not found"_s.arg(MissingAreaName);
        // With AreaCode missing, the 7 City rows keep their codes, so 101 comes back without an
        // area name.
        QTest::newRow("AreaCode: codes without names")
            << FixtureAreaName << MissingAreaCode << FixtureAreaForm << 7 << 0 << "北海道札幌市"
            << QStringList{"", "101", "北海道", "札幌市"} << u"Resource %1 not found"_s.arg(MissingAreaCode);
        // With the forms missing, the 8 area rows still load, but an address written as a form
        // finds nothing.
        QTest::newRow("AreaForm: rows without their other forms")
            << FixtureAreaName << FixtureAreaCode << MissingAreaForm << 7 << 8 << "大阪府おおさか市"
            << QStringList{"", "", "", ""} << u"Resource %1 not found"_s.arg(MissingAreaForm);
        // Two orphans: one sorts after every row, one just before 京都府京都市, where a search
        // that checked only its position would attach it to that row.
        QTest::newRow("AreaForm: a form of no row is dropped, the others stay")
            << FixtureAreaName << FixtureAreaCode << OrphanAreaForm << 7 << 8 << "大阪府おおさか市"
            << QStringList{"大阪府の別名", "520", "大阪府", "大阪市"}
            << u"AreaForm rows stand for no AreaName row: 沖縄県那覇市 京都府きょうと"_s;
        QTest::newRow("AreaForm: an orphan that sorts before a row stands for nothing")
            << FixtureAreaName << FixtureAreaCode << OrphanAreaForm << 7 << 8 << "京都府きょうと"
            << QStringList{"", "", "", ""} << u"AreaForm rows stand for no AreaName row: 沖縄県那覇市 京都府きょうと"_s;
    }
    void missingTableIsLoggedOnce()
    {
        QFETCH(QString, areaNameResource);
        QFETCH(QString, areaCodeResource);
        QFETCH(QString, areaFormResource);
        QFETCH(int, cityRows);
        QFETCH(int, codeRows);
        QFETCH(QString, address);
        QFETCH(QStringList, results);
        QFETCH(QString, message);
        TAreaCode resolver(areaNameResource, areaCodeResource, areaFormResource);
        QCOMPARE(resolver.CityList().size(), cityRows);
        QCOMPARE(resolver.CodeList().size(), codeRows);
        resolver.setAddress(address);
        QCOMPARE(Results(resolver), results);

        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString entries = QString::fromUtf8(log.readAll());
        // Without MultilineOption, ^ and $ anchor to the whole log apart from one final line
        // break, so a second entry makes the match fail. The prefix is an eight-digit and a
        // six-digit stamp followed by TAreaCode.Create.
        const QRegularExpression entry(u"^\\d{8}-\\d{6}> TAreaCode\\.Create:"_s + QRegularExpression::escape(message)
                                       + u"$"_s);
        QVERIFY2(entry.match(entries).hasMatch(), qPrintable(entries));
    }

    // The table of cases the table generator's tests resolve too (tests/tools).
    void resolvesTheSharedCases_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("results");
        // Each line that is not empty and does not start with '#' holds the address and the four
        // results, tab-separated. The address also names the test row.
        QFile file(QStringLiteral(SONDRAVA_SOURCE_DIR "/tests/resolver/addresses.tsv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        int cases = 0;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            QStringList fields = line.split(u'\t');
            QVERIFY2(fields.size() == 5, qPrintable(line));
            const QString address = fields.takeFirst();
            QTest::newRow(qPrintable(address)) << address << fields;
            ++cases;
        }
        // Requiring more than 50 cases keeps a truncated or emptied file from passing.
        QVERIFY(cases > 50);
    }
    void resolvesTheSharedCases()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, results);
        TAreaCode resolver;
        resolver.setAddress(u"北海道札幌市"_s); // results from before must not leak through
        resolver.setAddress(address);
        QCOMPARE(Results(resolver), results);
        // The embedded tables must load without a logged error.
        QVERIFY(!QFile::exists(LogPath()));
    }

    void resolvesWithTheProgramTables_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("results");
        const QStringList none{"", "", "", ""};
        QTest::newRow("ward of Tokyo") << "東京都新宿区西新宿"
                                       << QStringList{"東京都２３区", "350", "東京都", "新宿区"};
        QTest::newRow("designated city through its ward")
            << "北海道札幌市中央区" << QStringList{"石狩地方中部", "101", "北海道", "札幌市"};
        QTest::newRow("Osaka") << "大阪府大阪市北区" << QStringList{"大阪府北部", "520", "大阪府", "大阪市"};
        QTest::newRow("Nara's single row")
            << "奈良県奈良市二条大路南" << QStringList{"奈良県", "540", "奈良県", "奈良県全域"};
        // 薩摩川内市上甑町 is a City row of its own, longer than 薩摩川内市, so the split-off part gets its own
        // area.
        QTest::newRow("split-off part of a city")
            << "鹿児島県薩摩川内市上甑町中甑" << QStringList{"鹿児島県甑島", "775", "鹿児島県", "薩摩川内市上甑町"};
        // Without the part's name, only the shorter row fits whole.
        QTest::newRow("main part of a split city ties to the city row")
            << "鹿児島県薩摩川内市中郷" << QStringList{"鹿児島県薩摩", "770", "鹿児島県", "薩摩川内市"};
        QTest::newRow("island of Sasebo")
            << "長崎県佐世保市宇久町平" << QStringList{"長崎県五島", "737", "長崎県", "佐世保市宇久町"};
        QTest::newRow("Sasebo") << "長崎県佐世保市八幡町" << QStringList{"長崎県北部", "730", "長崎県", "佐世保市"};
        QTest::newRow("town of a split district")
            << "東京都西多摩郡奥多摩町氷川" << QStringList{"東京都多摩西部", "352", "東京都", "西多摩郡奥多摩町"};
        QTest::newRow("the other area of that district")
            << "東京都西多摩郡瑞穂町" << QStringList{"東京都多摩東部", "351", "東京都", "西多摩郡瑞穂町"};
        // The prefecture is cut after the first 県, so the 県 in 山県市 stays in the municipality.
        QTest::newRow("prefecture ends at the first 県")
            << "岐阜県山県市高富" << QStringList{"岐阜県美濃中西部", "432", "岐阜県", "山県市"};
        QTest::newRow("misspelt ward is no whole name") << "東京都新宿く" << none;
        QTest::newRow("trailing blanks") << "東京都新宿区  " << QStringList{"東京都２３区", "350", "東京都", "新宿区"};
        // What does not determine an area gives none rather than the first row of a block.
        QTest::newRow("no prefecture, one shared character") << "新宿区西新宿" << none;
        QTest::newRow("prefecture alone") << "東京都" << none;
        // The address holds no whole City, though rows of two different areas begin with it.
        QTest::newRow("district in two areas") << "東京都西多摩郡" << none;
        QTest::newRow("less than a prefecture") << "東京タワー" << none;
        // A leading blank is not skipped, so no key fits from the first character.
        QTest::newRow("leading blank") << " 東京都新宿区" << none;
        QTest::newRow("latin") << "Tokyo" << none;
        QTest::newRow("ideographic space") << "　" << none;
    }
    void resolvesWithTheProgramTables()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, results);
        TAreaCode resolver;
        resolver.setAddress(u"北海道札幌市"_s); // results from before must not leak through
        resolver.setAddress(address);
        QCOMPARE(Results(resolver), results);
    }

    // The search through the sorted keys against a plain look at every row City and form, for
    // every key whole, with a town after it, cut short by one character and with its last
    // character changed.
    void searchFindsTheLongestWholeKey()
    {
        TAreaCode resolver;
        const QList<TCityRec>& rows = resolver.CityList();
        // Each key is a City or form together with the row it stands for. A form's row is the one
        // whose City equals the form's City, and every form must have one.
        QList<std::pair<QString, const TCityRec*>> keys;
        for (const TCityRec& row : rows)
            keys.append({row.City, &row});
        for (const TAreaFormRec& form : resolver.FormList()) {
            const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                          [&](const TCityRec& candidate) { return candidate.City == form.City; });
            QVERIFY2(row != rows.cend(), qPrintable(form.Form));
            keys.append({form.Form, &*row});
        }
        QStringList addresses;
        for (const auto& [text, row] : keys) {
            // Four addresses per key: the key whole, with a town after it, without its last
            // character, and with its last character replaced by the next code point.
            addresses << text << text + u"一丁目"_s << text.chopped(1)
                      << text.chopped(1) + QChar(text.back().unicode() + 1);
        }
        QStringList wrong;
        for (const QString& address : addresses) {
            const TCityRec* longest = nullptr;
            qsizetype longestSize = 0;
            // The reference is a plain scan for the longest key the address begins with; on equal
            // lengths the first one found stays.
            for (const auto& [text, row] : keys) {
                if (text.size() > longestSize && address.startsWith(text)) {
                    longest = row;
                    longestSize = text.size();
                }
            }
            resolver.setAddress(address);
            // With a key, only the code is compared, and the prefecture plus municipality must
            // join back to the row's City, since a form resolves to its row. Without a key, all
            // four results must be empty.
            const bool right = longest
                ? resolver.AreaCode() == longest->Code && resolver.PrefName() + resolver.CityName() == longest->City
                : Results(resolver) == QStringList{"", "", "", ""};
            if (!right)
                wrong.append(address);
        }
        // Guards against empty tables: 1293 rows and over 800 forms give four addresses each, more
        // than 8000 in all.
        QVERIFY(addresses.size() > 8000);
        // Only the first 20 failing addresses are shown.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(u' ')));
    }

    void blankAddressKeepsTheArea_data()
    {
        QTest::addColumn<QString>("blank");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("controls") << "\t\r\n";
    }
    // An address that is empty or only blanks and controls keeps the area name and code of the
    // address before, but it empties the prefecture and municipality.
    void blankAddressKeepsTheArea()
    {
        QFETCH(QString, blank);
        TAreaCode resolver;
        resolver.setAddress(u"東京都新宿区西新宿"_s);
        resolver.setAddress(blank);
        QCOMPARE(Results(resolver), (QStringList{"東京都２３区", "350", "", ""}));
        // An unresolved, non-blank address then clears all four results.
        resolver.setAddress(u"Tokyo"_s);
        QCOMPARE(Results(resolver), (QStringList{"", "", "", ""}));
    }

private:
    QString LogPath() const { return FLogDir.filePath(QStringLiteral("HelperError.log")); }

    // Created once with the test object; QTemporaryDir removes the directory when the object is
    // destroyed.
    QTemporaryDir FLogDir;
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestAreaCode)
#include "tst_AreaCode.moc"
