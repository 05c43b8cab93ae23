#include "core/text/FieldText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <string_view>

// One rule for every format that writes a text from outside as one field: each class of
// character that could break the line, reorder the row or act, in each format.

using namespace std::string_view_literals;

class TestFieldText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oneLine"); // TSV and the copy line
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("json");
        // Views keep their length: a NUL inside is part of the text.
        const auto row = [](const char* name, std::u16string_view text, std::u16string_view oneLine,
                            std::u16string_view csv, std::u16string_view json) {
            const auto string = [](std::u16string_view view) { return QString::fromUtf16(view.data(), view.size()); };
            QTest::newRow(name) << string(text) << string(oneLine) << string(csv) << string(json);
        };
        // What shows stays as it is; JSON keeps Japanese and characters beyond U+FFFF as text.
        row("plain text", u"ab", u"ab", u"ab", u"\"ab\"");
        row("Japanese", u"東京都千代田区", u"東京都千代田区", u"東京都千代田区", u"\"東京都千代田区\"");
        row("beyond U+FFFF", u"𠮷野家", u"𠮷野家", u"𠮷野家", u"\"𠮷野家\"");
        row("no-break space, the first after C1", u"a\u00a0b", u"a\u00a0b", u"a\u00a0b", u"\"a\u00a0b\"");
        row("comma, quote, backslash", u"a,\"b\"\\", u"a,\"b\"\\", u"\"a,\"\"b\"\"\\\"", u"\"a,\\\"b\\\"\\\\\"");
        row("blank at an end", u" a", u" a", u"\" a\"", u"\" a\"");
        row("ideographic space at the other end", u"a\u3000", u"a\u3000", u"\"a\u3000\"", u"\"a\u3000\"");
        // C0: line ends, the field separator of TSV, escape, NUL and the last of them.
        row("line feed", u"a\nb", u"a b", u"a b", u"\"a\\u000ab\"");
        row("carriage return", u"a\rb", u"a b", u"a b", u"\"a\\u000db\"");
        row("tab", u"a\tb", u"a b", u"a b", u"\"a\\u0009b\"");
        row("escape", u"\x1b[2Ja", u" [2Ja", u"\" [2Ja\"", u"\"\\u001b[2Ja\"");
        row("NUL", u"a\0b"sv, u"a b", u"a b", u"\"a\\u0000b\"");
        row("unit separator, the last of C0", u"a\u001fb", u"a b", u"a b", u"\"a\\u001fb\"");
        // DEL and C1, both ends of it and the next line.
        row("DEL", u"a\u007fb", u"a b", u"a b", u"\"a\\u007fb\"");
        row("first of C1", u"a\u0080b", u"a b", u"a b", u"\"a\\u0080b\"");
        row("next line (NEL)", u"a\u0085b", u"a b", u"a b", u"\"a\\u0085b\"");
        row("last of C1", u"a\u009fb", u"a b", u"a b", u"\"a\\u009fb\"");
        // Unicode's own line breaks.
        row("line separator", u"a\u2028b", u"a b", u"a b", u"\"a\\u2028b\"");
        row("paragraph separator", u"a\u2029b", u"a b", u"a b", u"\"a\\u2029b\"");
        // Bidirectional controls and other format characters.
        row("right-to-left override", u"\u202e12,34", u" 12,34", u"\" 12,34\"", u"\"\\u202e12,34\"");
        row("left-to-right mark", u"a\u200eb", u"a b", u"a b", u"\"a\\u200eb\"");
        row("isolate", u"a\u2066b\u2069", u"a b ", u"\"a b \"", u"\"a\\u2066b\\u2069\"");
        row("zero-width joiner", u"a\u200db", u"a b", u"a b", u"\"a\\u200db\"");
        row("soft hyphen", u"a\u00adb", u"a b", u"a b", u"\"a\\u00adb\"");
        row("byte order mark", u"a\ufeffb", u"a b", u"a b", u"\"a\\ufeffb\"");
        row("tag character beyond U+FFFF", u"a\U000E0041b", u"a b", u"a b", u"\"a\\udb40\\udc41b\"");
        // A surrogate without its pair is no character at all.
        row("lone surrogate",
            u"a\xd800"
            u"b",
            u"a b", u"a b", u"\"a\\ud800b\"");
    }
    void formats()
    {
        QFETCH(QString, text);
        QFETCH(QString, oneLine);
        QFETCH(QString, csv);
        QFETCH(QString, json);
        QCOMPARE(OneLineField(text), oneLine);
        QCOMPARE(CsvField(text), csv);
        QCOMPARE(JsonString(text), json);
        // A reader of JSON gets the text back exactly, and no format adds a line.
        if (!text.contains(QChar(0xd800))) {
            const QJsonDocument document = QJsonDocument::fromJson("[" + json.toUtf8() + "]");
            QCOMPARE(document.array().first().toString(), text);
        }
        QVERIFY(!oneLine.contains(u'\n') && !csv.contains(u'\n') && !json.contains(u'\n'));
    }
};

QTEST_GUILESS_MAIN(TestFieldText)
#include "tst_FieldText.moc"
