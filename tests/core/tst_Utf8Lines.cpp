/*
 * Tests DecodeUtf8Lines, which turns UTF-8 bytes into text in which every line, the last one
 * included, ends in CR LF. It throws TException for bytes that are not valid UTF-8. The first
 * table pairs inputs with their expected text; the second lists malformed inputs that must all
 * fail with one message.
 */
#include "core/base/Exception.h"
#include "core/text/Utf8Lines.h"

#include <QTest>

class TestUtf8Lines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesIntoCrLfLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // No bytes give no lines, so not even a lone CR LF is added.
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("one line without end") << QByteArray("abc") << QStringLiteral("abc\r\n");
        QTest::newRow("one line with LF") << QByteArray("abc\n") << QStringLiteral("abc\r\n");
        QTest::newRow("LF") << QByteArray("a\nb") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("CR") << QByteArray("a\rb") << QStringLiteral("a\r\nb\r\n");
        // CR followed by LF is one line end, not two.
        QTest::newRow("CR LF is one end") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\r\nb\r\n");
        // LF then CR is not a pair: each one ends a line, so an empty line sits between a and b.
        QTest::newRow("LF CR are two ends") << QByteArray("a\n\rb") << QStringLiteral("a\r\n\r\nb\r\n");
        QTest::newRow("empty lines kept") << QByteArray("\n\na") << QStringLiteral("\r\n\r\na\r\n");
        QTest::newRow("only a line end") << QByteArray("\r") << QStringLiteral("\r\n");
        // The byte order mark is removed only at the very start; the next row keeps it as U+FEFF
        // inside the line.
        QTest::newRow("leading BOM dropped") << QByteArray("\xEF\xBB\xBF"
                                                           "a\n")
                                             << QStringLiteral("a\r\n");
        QTest::newRow("BOM elsewhere kept") << QByteArray("a\xEF\xBB\xBF") << QStringView(u"a\uFEFF\r\n").toString();
        // A text that is only a BOM decodes as if it were empty, with no line end added.
        QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF") << QString();
        QTest::newRow("Japanese") << QByteArray("\xE5\x9C\xB0\xE7\x9B\xA4\r\n\xF0\x9F\x97\xBE")
                                  << QStringView(u"地盤\r\n\U0001F5FE\r\n").toString();
        QTest::newRow("NUL is an ordinary character")
            << QByteArray("a\0b", 3) << QStringView(u"a\0b\r\n", 5).toString();
    }

    void decodesIntoCrLfLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(DecodeUtf8Lines(bytes), expected);
    }

    void invalidUtf8Fails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("stray byte") << QByteArray("a\xFF"
                                                  "b");
        QTest::newRow("lone continuation byte") << QByteArray("\x80");
        // Overlong forms and encoded surrogates must fail even though their bit patterns look like
        // well-formed sequences.
        QTest::newRow("overlong encoding") << QByteArray("\xC0\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        // A multi-byte sequence cut short at the end of the input fails rather than being dropped.
        QTest::newRow("cut off at the end") << QByteArray("ab\xE5\x9C");
        // The Latin-1 é byte is a lone lead byte in UTF-8, so text in that encoding is refused,
        // not guessed.
        QTest::newRow("Latin-1 text") << QByteArray("caf\xE9\n");
    }

    void invalidUtf8Fails()
    {
        QFETCH(QByteArray, bytes);
        try {
            DecodeUtf8Lines(bytes);
            QFAIL("no failure");
        } catch (const TException& failure) {
            QCOMPARE(failure.Message(), QStringLiteral("text is not valid UTF-8"));
        }
    }
};

QTEST_APPLESS_MAIN(TestUtf8Lines)
#include "tst_Utf8Lines.moc"
