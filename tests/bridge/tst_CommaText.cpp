/*
 * Data-driven checks of SplitCommaText and SplitScriptCall. Each row names the rule it pins down,
 * such as quoting, doubled quotes, trimming of blanks and control characters, and empty items at
 * commas. The call rows show how a script text is cut into a name and comma-separated arguments.
 */
#include "bridge/CommaText.h"

#include <QTest>

class TestCommaText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitsItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only blanks") << "  \t " << QStringList{};
        QTest::newRow("one") << "a" << QStringList{"a"};
        // Blanks outside quotes part items as commas do, so "d e" gives two.
        QTest::newRow("quoted keeps comma and space") << "a, \"b, c\", d e" << QStringList{"a", "b, c", "d", "e"};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
        QTest::newRow("unclosed quote runs to the end") << "\"a, b" << QStringList{"a, b"};
        QTest::newRow("empty quotes") << "\"\"" << QStringList{""};
        QTest::newRow("two commas") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("comma at the end") << "a," << QStringList{"a", ""};
        // A comma followed only by blanks still ends with one empty item.
        QTest::newRow("comma and blanks at the end") << "a , " << QStringList{"a", ""};
        QTest::newRow("comma first") << ",a" << QStringList{"", "a"};
        QTest::newRow("blanks around") << "  a  ,  b  " << QStringList{"a", "b"};
        // The literal is cut after \x01 because "\x01a" would read as one hex escape.
        QTest::newRow("control characters are blanks") << QStringLiteral("\x01"
                                                                         "a\x1f,b")
                                                       << QStringList{"a", "b"};
        QTest::newRow("single quotes mean nothing") << "'a b'" << QStringList{"'a", "b'"};
        // A closing quote ends the item, and text right after it starts the next.
        QTest::newRow("text after a closing quote") << "\"a\"b" << QStringList{"a", "b"};
        QTest::newRow("nul is no blank") << QString(QChar(0)) << QStringList{QString(QChar(0))};
    }
    void splitsItems()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitCommaText(text), items);
    }

    void splitsScriptCalls_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("four arguments") << "f(a, \"b, c\", d e)"
                                        << "f" << QStringList{"a", "b, c", "d", "e"};
        QTest::newRow("no argument") << "f()"
                                     << "f" << QStringList{};
        // The name is everything before the first opening bracket, blank included.
        QTest::newRow("blank before the bracket") << "f ()"
                                                  << "f " << QStringList{};
        QTest::newRow("no bracket") << "centerMarker"
                                    << "centerMarker" << QStringList{};
        // Without a closing bracket after the opening one, the arguments are dropped, though the
        // name is still cut.
        QTest::newRow("no closing bracket") << "f(a, b"
                                            << "f" << QStringList{};
        // Arguments end at the last closing bracket, so a nested call stays one item.
        QTest::newRow("last closing bracket") << "f(g(1), 2)"
                                              << "f" << QStringList{"g(1)", "2"};
        QTest::newRow("closing before opening") << ")f(a"
                                                << ")f" << QStringList{};
        // Arguments lose their quotes as items of comma text do.
        QTest::newRow("eval") << "eval(\"1+2\")"
                              << "eval" << QStringList{"1+2"};
    }
    void splitsScriptCalls()
    {
        QFETCH(QString, script);
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        const TScriptCall call = SplitScriptCall(script);
        QCOMPARE(call.Name, name);
        QCOMPARE(call.Arguments, arguments);
    }
};

QTEST_GUILESS_MAIN(TestCommaText)
#include "tst_CommaText.moc"
