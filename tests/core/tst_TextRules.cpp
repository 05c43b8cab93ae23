/*
 * Tests the shared text helpers through three data tables: trimming and blank detection, hex digit
 * values, and ASCII-only case folding. Each row goes to every related helper at once. One table
 * therefore fixes that TrimBlanks, TrimBlanksEnd and IsBlankText agree, and another that
 * SameIgnoringAsciiCase gives the same verdict as comparing WithAsciiLowerCase results.
 */
#include "core/text/AsciiText.h"
#include "core/text/BlankText.h"

#include <QTest>

// The shared text helpers follow the project's code-unit rules, not Unicode's categories
// (blanks are every character up to U+0020; ASCII case only): the cases are the characters
// where the two part.
class TestTextRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trimsBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("trimmedEnd");
        QTest::newRow("spaces and tabs") << " \ta b\t "
                                         << "a b"
                                         << " \ta b";
        // The trailing U+001F and NUL are removed by both trims, while TrimBlanksEnd keeps the
        // leading U+0001.
        QTest::newRow("NUL and controls are blanks") << QStringLiteral("\x01x\x1f") + QChar(0) << "x"
                                                     << "\x01x";
        // U+3000 lies above U+0020, so neither trim touches it, even though Unicode counts it as a
        // space.
        QTest::newRow("U+3000 is text") << QStringLiteral("\u3000x\u3000") << QStringLiteral("\u3000x\u3000")
                                        << QStringLiteral("\u3000x\u3000");
        QTest::newRow("no-break space is text")
            << QStringLiteral("\u00a0x") << QStringLiteral("\u00a0x") << QStringLiteral("\u00a0x");
        // A text made only of blanks trims to empty, which is the one case where IsBlankText must
        // be true.
        QTest::newRow("only blanks") << " \r\n "
                                     << ""
                                     << "";
    }
    void trimsBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QFETCH(QString, trimmedEnd);
        QCOMPARE(TrimBlanks(text).toString(), trimmed);
        QCOMPARE(TrimBlanksEnd(text).toString(), trimmedEnd);
        // IsBlankText is checked against the trimmed column: a text is blank exactly when full
        // trimming leaves nothing.
        QCOMPARE(IsBlankText(text), trimmed.isEmpty());
    }

    void readsHexDigits_data()
    {
        QTest::addColumn<QChar>("digit");
        QTest::addColumn<int>("value");
        QTest::newRow("0") << QChar(u'0') << 0;
        QTest::newRow("9") << QChar(u'9') << 9;
        // Lower and upper letters map alike, a to 10 and F to 15.
        QTest::newRow("a") << QChar(u'a') << 10;
        QTest::newRow("F") << QChar(u'F') << 15;
        QTest::newRow("g") << QChar(u'g') << -1;
        // HexDigitValue gives -1 for anything outside 0-9, a-f and A-F. '/' sits just below '0' in
        // ASCII, and the full-width and Arabic-Indic forms are letters or digits elsewhere in
        // Unicode but not hex digits here.
        QTest::newRow("before 0") << QChar(u'/') << -1;
        QTest::newRow("full-width A") << QChar(u'Ａ') << -1;
        QTest::newRow("Arabic-Indic one") << QChar(u'\u0661') << -1;
    }
    void readsHexDigits()
    {
        QFETCH(QChar, digit);
        QFETCH(int, value);
        QCOMPARE(HexDigitValue(digit), value);
    }

    void foldsAsciiCaseOnly_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("ASCII letters") << "SetLatLon"
                                       << "setlatlon" << true;
        QTest::newRow("digits and signs") << "A1_b"
                                          << "a1_B" << true;
        // Under Unicode case rules U+212A folds to k and U+0130 to i, so these rows fail if the
        // helpers fold beyond ASCII.
        QTest::newRow("Kelvin sign is no K") << QStringLiteral("\u212a") << "k" << false;
        QTest::newRow("dotted capital I is no i") << QStringLiteral("\u0130") << "i" << false;
        QTest::newRow("accented letters stay apart") << QStringLiteral("\u00c9") << QStringLiteral("\u00e9") << false;
        // Strings with an equal prefix but different lengths never match.
        QTest::newRow("lengths differ") << "ab"
                                        << "abc" << false;
    }
    void foldsAsciiCaseOnly()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(SameIgnoringAsciiCase(a, b), same);
        // Lowering both sides and comparing must give the same verdict, which ties
        // WithAsciiLowerCase to SameIgnoringAsciiCase.
        QCOMPARE(WithAsciiLowerCase(a) == WithAsciiLowerCase(b), same);
    }
};

QTEST_GUILESS_MAIN(TestTextRules)
#include "tst_TextRules.moc"
