#include "core/offline/KeptTexts.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

// A text kept must come back exactly as it was, whether it is held as a decimal or pooled:
// a value of the store goes unchanged into answers that are compared with the services'.
class TestKeptTexts : public QObject {
    Q_OBJECT

    static std::optional<std::string_view> Utf8(const QByteArray& text)
    {
        return std::string_view(text.constData(), size_t(text.size()));
    }

private Q_SLOTS:
    void textComesBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("text");
        for (const char* text : {"0", "7", "10", "0.0", "100.0", "297.6", "1.29", "1.290", "0.958712", "1.000000",
                                 "0.000000", "0.000123", "0.1234567", "12345678", "9999.9999", "99999999"})
            QTest::newRow(text) << QByteArray(text);
        // Texts a decimal's digits and count cannot give back: pooled, still exact.
        QTest::newRow("nine digits") << QByteArray("123456789");
        QTest::newRow("eight decimals") << QByteArray("0.12345678");
        QTest::newRow("leading zero") << QByteArray("0123");
        QTest::newRow("leading zero before the point") << QByteArray("00.5");
        QTest::newRow("point last") << QByteArray("1.");
        QTest::newRow("point first") << QByteArray(".5");
        QTest::newRow("two points") << QByteArray("1.2.3");
        QTest::newRow("sign") << QByteArray("-1.5");
        QTest::newRow("exponent") << QByteArray("9.87654e-01");
        QTest::newRow("blank inside") << QByteArray("1 2");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("landform name") << QByteArray("扇状地");
    }
    void textComesBackUnchanged()
    {
        QFETCH(QByteArray, text);
        TKeptTexts texts;
        const std::uint32_t kept = texts.Keep(Utf8(text));
        QVERIFY(kept != 0);
        QCOMPARE(texts.Text(kept), QString::fromUtf8(text));
        QVERIFY(!texts.Text(kept).isNull());
        QCOMPARE(texts.Keep(Utf8(text)), kept); // the same text, the same code
        // A decimal's code stands for its text anywhere; any other text is this object's.
        const bool decimal = QString::fromUtf8(text).contains(
                                 QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)(\\.[0-9]+)?$")))
            && text.size() - text.count('.') <= 8;
        QCOMPARE(TKeptTexts::IsNullOrDecimal(kept), decimal);
    }

    // Codes no text was kept as, as a damaged store could hold them: none may pass for a
    // decimal, whose text would be written beyond its room.
    void forgedCodesAreNoDecimals_data()
    {
        QTest::addColumn<std::uint32_t>("code");
        QTest::newRow("digits without a count of decimals") << std::uint32_t(5);
        QTest::newRow("nine decimals") << ((std::uint32_t(10) << 27) | 1);
        QTest::newRow("fifteen decimals") << ((std::uint32_t(16) << 27) - 1);
        QTest::newRow("nine digits") << ((std::uint32_t(1) << 27) | 123456789);
        QTest::newRow("pooled") << std::uint32_t(0x80000000);
        QTest::newRow("all bits") << std::uint32_t(0xFFFFFFFF);
    }
    void forgedCodesAreNoDecimals()
    {
        QFETCH(std::uint32_t, code);
        QVERIFY(!TKeptTexts::IsNullOrDecimal(code));
    }

    void nullStaysNull()
    {
        TKeptTexts texts;
        QCOMPARE(texts.Keep(std::nullopt), 0u);
        QVERIFY(TKeptTexts::IsNullOrDecimal(0));
        QVERIFY(texts.Text(0).isNull());
    }

    // Many distinct values, asked in another order than kept and twice, as a run's lookups
    // ask them: no text may be given for another.
    void manyTextsAskedInAnyOrder()
    {
        TKeptTexts texts;
        std::vector<std::pair<std::uint32_t, QString>> kept;
        for (int i = 0; i < 20000; ++i) {
            const QByteArray text = i % 3 == 0 ? QByteArray::number(i * 37 % 1000000 / 1e6, 'f', 6)
                : i % 3 == 1                   ? QByteArray::number(100 + i % 9000 / 10.0, 'f', 1)
                                               : "x" + QByteArray::number(i);
            kept.emplace_back(texts.Keep(Utf8(text)), QString::fromLatin1(text));
        }
        std::shuffle(kept.begin(), kept.end(), std::mt19937(33));
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& [code, text] : kept)
                QCOMPARE(texts.Text(code), text);
        }
    }
};

QTEST_GUILESS_MAIN(TestKeptTexts)
#include "tst_KeptTexts.moc"
