/*
 * Checks SplitFirst, which returns the text before the first match of a separator and leaves only
 * the text after it in the string it was given. Each data row gives the input, the separator, the
 * expected return and the expected remainder, and splitFirst runs every row through one call. The
 * first three rows chain, each starting from the previous remainder, so that "(35.5, 139.25)" is
 * taken apart by cutting at "(", then ",", then ")".
 */
#include "app/support/SplitFirst.h"

#include <QTest>

class TestSplitFirst : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitFirst_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("after");
        QTest::newRow("cut opening parenthesis") << "(35.5, 139.25)"
                                                 << "("
                                                 << ""
                                                 << "35.5, 139.25)";
        QTest::newRow("latitude") << "35.5, 139.25)"
                                  << ","
                                  << "35.5"
                                  << " 139.25)";
        QTest::newRow("longitude") << " 139.25)"
                                   << ")"
                                   << " 139.25"
                                   << "";
        QTest::newRow("first blank") << "A B C"
                                     << " "
                                     << "A"
                                     << "B C";
        // When the separator is absent the whole text comes back and the remainder is empty.
        QTest::newRow("not found") << "ABC"
                                   << " "
                                   << "ABC"
                                   << "";
        QTest::newRow("leading separator") << " ABC"
                                           << " "
                                           << ""
                                           << "ABC";
        QTest::newRow("empty text") << ""
                                    << "x"
                                    << ""
                                    << "";
        // An empty separator matches at position 0, so nothing is returned and the text is left
        // whole.
        QTest::newRow("empty separator") << "ABC"
                                         << ""
                                         << ""
                                         << "ABC";
        QTest::newRow("longer separator") << "a--b--c"
                                          << "--"
                                          << "a"
                                          << "b--c";
        // Only the lowercase x at the end matches, so the capital X stays in the head, and the
        // remainder is empty because the match is the last character.
        QTest::newRow("case-sensitive") << "aXbx"
                                        << "x"
                                        << "aXb"
                                        << "";
        QTest::newRow("japanese") << "日本 東京都 千代田区"
                                  << " "
                                  << "日本"
                                  << "東京都 千代田区";
    }
    void splitFirst()
    {
        QFETCH(QString, before);
        QFETCH(QString, separator);
        QFETCH(QString, head);
        QFETCH(QString, after);
        // Working on a copy keeps before unchanged, because SplitFirst rewrites its first argument
        // in place.
        QString text = before;
        QCOMPARE(SplitFirst(text, separator), head);
        QCOMPARE(text, after);
    }
};

QTEST_GUILESS_MAIN(TestSplitFirst)
#include "tst_SplitFirst.moc"
