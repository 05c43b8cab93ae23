/*
 * Checks three text conversions under a locale whose decimal separator is a comma, built once by
 * initTestCase before any case runs. NumberToText writes at most 15 significant digits: in fixed
 * form from 1E-4 up to below 1E15, and otherwise as a mantissa with an E exponent. CoordinateText
 * rounds to six decimals. TextToNumber reads a narrow decimal grammar into a double or a float and
 * throws TConvertError on anything else. Each check is a QTest pair: the _data slot adds named
 * rows, and the slot of the same name fetches and compares one row at a time.
 */
#include "CommaLocale.h"
#include "core/text/NumberText.h"

#include <QTest>

#include <cfloat>
#include <cmath>

class TestNumberText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case runs under a locale whose decimal point is ",": no text may follow it.
    void initTestCase()
    {
        // Build reports why it failed through Error, which QVERIFY2 prints; without the locale
        // every later case would run under the default separator and prove nothing about commas.
        QVERIFY2(FCommaLocale.Build(), qPrintable(FCommaLocale.Error()));
        // Building is not enough: the locale must also be made the process's current one, or the
        // comma never reaches the conversions.
        QVERIFY(FCommaLocale.UseInThisProcess());
    }

    void numberToText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero loses its sign, so -0.0 and 0.0 write the same text.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("whole") << 135.0 << "135";
        QTest::newRow("negative whole") << -35.0 << "-35";
        // A single widened to double keeps its binary error, and 15 significant digits are enough
        // to show it.
        QTest::newRow("single 35.6895") << double(35.6895f) << "35.6894989013672";
        QTest::newRow("single 139.6917") << double(139.6917f) << "139.691696166992";
        QTest::newRow("single 35.68") << double(35.68f) << "35.6800003051758";
        QTest::newRow("single 139.76") << double(139.76f) << "139.759994506836";
        // 139.5 is exact in binary, so no noise digits follow and the trailing zeros are dropped.
        QTest::newRow("single 139.5") << double(139.5f) << "139.5";
        QTest::newRow("fixed lower bound") << 0.0001 << "0.0001";
        // The fixed form ends at 1E-4; 1E-5 takes the exponent form, written with no leading zeros
        // in the exponent and no plus sign.
        QTest::newRow("below lower bound") << 0.00001 << "1E-5";
        QTest::newRow("negative exponent") << -1.25e-7 << "-1.25E-7";
        QTest::newRow("largest fixed") << 999999999999999.0 << "999999999999999";
        // Rounding to 15 digits comes before the choice of form: 999999999999999.9 rounds to
        // 1000000000000000, which reaches 1E15 and so gets an exponent.
        QTest::newRow("rounds up to 1E15") << 999999999999999.9 << "1E15";
        QTest::newRow("1E15") << 1e15 << "1E15";
        QTest::newRow("mantissa kept") << 1.5e20 << "1.5E20";
        QTest::newRow("big exponent") << 1e300 << "1E300";
        // 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 digits it becomes 0.300000000000000,
        // and the trailing zeros go.
        QTest::newRow("15 digits rounded") << 0.1 + 0.2 << "0.3";
        QTest::newRow("one third") << 1.0 / 3.0 << "0.333333333333333";
        QTest::newRow("single max") << double(FLT_MAX) << "3.40282346638529E38";
        // The longest texts there are: every digit, a sign and the widest exponent or zeros.
        QTest::newRow("negative largest double") << -DBL_MAX << "-1.79769313486232E308";
        // The smallest subnormal still gets 15 significant digits and a three-digit negative
        // exponent.
        QTest::newRow("negative smallest subnormal") << -4.9406564584124654e-324 << "-4.94065645841247E-324";
        QTest::newRow("negative fixed, 15 digits after zeros") << -0.000123456789012345 << "-0.000123456789012345";
    }
    void numberToText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberToText(value), text);
    }

    // The page's decimalText, value for value (the expected texts are what it writes).
    void coordinateText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("six decimals kept") << 139.767125 << "139.767125";
        // Rounding happens at the seventh decimal: 139.7671249 is 139.767125 to six places, and
        // 35.6812361 is 35.681236.
        QTest::newRow("seventh decimal rounds down") << 139.7671249 << "139.767125";
        QTest::newRow("seventh decimal rounds up") << 35.6812361 << "35.681236";
        QTest::newRow("trailing zeros dropped") << 35.5 << "35.5";
        QTest::newRow("whole, separator dropped") << 180.0 << "180";
        QTest::newRow("negative whole") << -180.0 << "-180";
        // 0.0078125 is 2^-7, exact in binary, so the seventh decimal is a true tie; it goes away
        // from zero to 0.007813, not to the even 0.007812.
        QTest::newRow("exact tie away from zero") << 0.0078125 << "0.007813";
        QTest::newRow("negative exact tie away from zero") << -0.0078125 << "-0.007813";
        // 0.99999951 rounds to 1.000000; the zeros and then the separator are dropped, leaving 1.
        QTest::newRow("carry through every digit") << 0.99999951 << "1";
        QTest::newRow("carry into the integer part") << 99.9999996 << "100";
        QTest::newRow("small value rounds to zero") << 1e-7 << "0";
        // -1e-7 rounds to -0.000000 and the sign is not kept, so zero is never written as -0.
        QTest::newRow("negative value rounds to zero, no sign") << -1e-7 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        // Unlike NumberToText, which writes 1E15 here, CoordinateText never uses the exponent
        // form.
        QTest::newRow("large value without exponent") << 1e15 << "1000000000000000";
    }
    void coordinateText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CoordinateText(value), text);
    }

    void textToNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "35.68" << true << 35.68;
        // Spaces around the number are skipped, but a tab is refused further down, so only the
        // space counts as a blank.
        QTest::newRow("blanks around") << "  139.7671 " << true << 139.7671;
        QTest::newRow("plus sign") << "+12" << true << 12.0;
        QTest::newRow("minus sign") << "-0.5" << true << -0.5;
        QTest::newRow("no integer digits") << ".5" << true << 0.5;
        QTest::newRow("no fraction digits") << "5." << true << 5.0;
        QTest::newRow("exponent") << "1.5E3" << true << 1500.0;
        QTest::newRow("lower-case exponent with sign") << "25e-1" << true << 2.5;
        // A value too small for a double is read as zero, while one too large is refused.
        QTest::newRow("underflow is zero") << "1e-400" << true << 0.0;
        QTest::newRow("largest double") << "1.7976931348623157e308" << true << DBL_MAX;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blanks only") << "   " << false << 0.0;
        QTest::newRow("separator only") << "." << false << 0.0;
        QTest::newRow("tab before") << "\t35" << false << 0.0;
        // The comma locale leaves the grammar alone: only "." separates the fraction, and group
        // separators are refused.
        QTest::newRow("comma separator") << "35,68" << false << 0.0;
        QTest::newRow("thousands") << "1,000" << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("exponent only") << "e5" << false << 0.0;
        QTest::newRow("two signs") << "+-1" << false << 0.0;
        QTest::newRow("blank inside") << "3 5" << false << 0.0;
        QTest::newRow("trailing text") << "35x" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("double overflow") << "1e309" << false << 0.0;
        QTest::newRow("full-width digits") << "３５" << false << 0.0;
        // Out of range however it is written; tiny values are zero however they are written.
        QTest::newRow("400 digits, exponent -1") << "1" + QString(400, u'0') + "e-1" << false << 0.0;
        QTest::newRow("negative 400 digits, exponent -1") << "-1" + QString(400, u'0') + "e-1" << false << 0.0;
        QTest::newRow("exponent beyond any integer") << "1e99999999999999999999" << false << 0.0;
        // The same 1E400 brought back by e-400 is exactly 1, and "0." with 399 zeros and then 1 is
        // 1E-400, which e400 brings back to 1.
        QTest::newRow("400 digits, exponent -400 is one") << "1" + QString(400, u'0') + "e-400" << true << 1.0;
        QTest::newRow("400 leading zeros, exponent 400 is one") << "0." + QString(399, u'0') + "1e400" << true << 1.0;
        QTest::newRow("400 digits, exponent -800 is zero") << "1" + QString(400, u'0') + "e-800" << true << 0.0;
        QTest::newRow("400 leading zeros is zero") << "0." + QString(400, u'0') + "1" << true << 0.0;
        // An exponent beyond a 64-bit integer is still judged by its sign: too large is refused,
        // too small reads as zero.
        QTest::newRow("exponent below any integer is zero") << "1e-99999999999999999999" << true << 0.0;
        // A zero mantissa stays zero whatever its exponent, so this is no overflow.
        QTest::newRow("zero with a huge exponent") << "0.000e99999" << true << 0.0;
    }
    void textToNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        if (valid) {
            QCOMPARE(TextToNumber<double>(text), value);
            return;
        }
        // Every refused text must throw TConvertError, whose message quotes the text unchanged and
        // names the type Double; reaching QFAIL means no exception came.
        try {
            TextToNumber<double>(text);
            QFAIL("no failure");
        } catch (const TConvertError& error) {
            QCOMPARE(error.Message(),
                     QStringLiteral("'%1' は Double 型の値として有効な浮動小数点値ではありません").arg(text));
        }
    }

    void singleRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("1e38") << "1e38" << true;
        QTest::newRow("largest single") << "3.4028234663852886e+38" << true;
        QTest::newRow("negative largest single") << "-3.4028234663852886e+38" << true;
        // FLT_MAX itself is accepted, but 3.4028235E38 is refused although it lies just above
        // FLT_MAX: the limit is on the value read, not on the float it would round to.
        QTest::newRow("just above") << "3.4028235e38" << false;
        QTest::newRow("1e39") << "1e39" << false;
        // The float range is judged on the value and not on the digits written: 1 with 50 zeros
        // and e-11 is 1E39 and is refused, while "0." with 399 zeros, 1 and e438 is 1E38 and is
        // accepted.
        QTest::newRow("1e39 with 50 digits, exponent -11") << "1" + QString(50, u'0') + "e-11" << false;
        QTest::newRow("400 digits, exponent -1") << "1" + QString(400, u'0') + "e-1" << false;
        QTest::newRow("1e38 written with 400 leading zeros") << "0." + QString(399, u'0') + "1e438" << true;
        QTest::newRow("empty") << "" << false;
    }
    void singleRange()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        if (valid) {
            // A valid text only has to give a finite float; its exact value is not checked here.
            QVERIFY(std::isfinite(TextToNumber<float>(text)));
            return;
        }
        try {
            TextToNumber<float>(text);
            QFAIL("no failure");
        } catch (const TConvertError& error) {
            QCOMPARE(error.Message(),
                     QStringLiteral("'%1' は Single 型の値として有効な浮動小数点値ではありません").arg(text));
        }
    }

    void singleRoundsToSinglePrecision()
    {
        // The float reader skips the leading blank and rounds to single precision, so the result
        // equals the literal 139.7671f.
        QCOMPARE(TextToNumber<float>(QStringLiteral(" 139.7671")), 139.7671f);
        // The 15-digit text that NumberToText writes for 35.6895f reads back as that same single.
        QCOMPARE(TextToNumber<float>(QStringLiteral("35.6894989013672")), 35.6895f);
    }

    void commaLocaleChangesNoText()
    {
        // With the comma locale in force, output still uses "." and "E", and input with "," is
        // refused.
        QCOMPARE(NumberToText(double(35.68f)), QStringLiteral("35.6800003051758"));
        QCOMPARE(NumberToText(1.5e-9), QStringLiteral("1.5E-9"));
        QCOMPARE(TextToNumber<float>(QStringLiteral("35.68")), 35.68f);
        QVERIFY_THROWS_EXCEPTION(TConvertError, TextToNumber<float>(QStringLiteral("35,68")));
    }

    // Fifteen significant digits are more than a single needs to come back exactly, so values in
    // fixed form, in exponent form and with a sign all round-trip.
    void roundTripOfSingles()
    {
        // Every single written into the grid must read back to exactly itself.
        for (float value : {35.681236f, 139.767125f, 20.0f, 46.0f, 1e-5f, -0.0001f, 1e30f})
            QCOMPARE(TextToNumber<float>(NumberToText(double(value))), value);
    }

private:
    // Kept as a member so that the locale built in initTestCase lives on for every later case of
    // this object.
    TCommaLocale FCommaLocale;
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_NumberText.moc"
