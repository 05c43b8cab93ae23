#include "core/text/JavaScriptLiteral.h"

#include <QTest>

// How the texts travel is shown here; that the page receives them unchanged is shown by
// the window's search test in a real browser.
class TestJavaScriptLiteral : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void literal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("plain, blanks kept") << "  Tokyo 1 "
                                            << "\"  Tokyo 1 \"";
        QTest::newRow("double quote") << "a\"b"
                                      << "\"a\\\"b\"";
        QTest::newRow("backslash") << "a\\b"
                                   << "\"a\\\\b\"";
        QTest::newRow("single quote stays") << "it's"
                                            << "\"it's\"";
        QTest::newRow("line breaks") << "a\r\nb\tc"
                                     << "\"a\\u000d\\u000ab\\u0009c\"";
        QTest::newRow("line separators") << QString::fromUtf16(u"a\u2028b\u2029c") << "\"a\\u2028b\\u2029c\"";
        QTest::newRow("script end tag") << "</script>"
                                        << "\"\\u003c/script\\u003e\"";
        QTest::newRow("injection attempt") << "\"); evil(); (\""
                                           << "\"\\\"); evil(); (\\\"\"";
        // Even printable Japanese comes out escaped, so every literal in this table is plain
        // ASCII.
        QTest::newRow("japanese") << "東京"
                                  << "\"\\u6771\\u4eac\"";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << "\"\\ud800\"";
        QTest::newRow("nul") << QString(QChar(0)) << "\"\\u0000\"";
    }
    void literal()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(JavaScriptStringLiteral(text), literal);
    }
};

QTEST_GUILESS_MAIN(TestJavaScriptLiteral)
#include "tst_JavaScriptLiteral.moc"
