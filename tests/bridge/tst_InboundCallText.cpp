/*
 * Checks each step that turns a page's call URL into a method call, one table at a time: percent
 * decoding, splitting into a name and argument pieces, cleaning each piece, converting text to a
 * script value by parameter kind, and method lookup and invocation through TScriptMethodTable.
 * initTestCase sets a process locale whose decimal point is a comma before any case runs, so every
 * number is read and written against a page that writes points. Shown turns an optional value into
 * kind-tagged text, so one string column can hold the results of every kind.
 */
#include "CommaLocale.h"
#include "bridge/InboundCallText.h"
#include "bridge/ScriptMethodTable.h"
#include "bridge/ScriptValue.h"
#include "core/text/NumberText.h"

#include <QTest>

// Lets QTest data columns hold TScriptParamKind and TScriptValue, which QFETCH needs to read them
// back.
Q_DECLARE_METATYPE(TScriptParamKind)
Q_DECLARE_METATYPE(TScriptValue)

namespace {

// A value as text with its kind, so that tables can compare values of every kind.
QString Shown(const std::optional<TScriptValue>& iValue)
{
    // An empty optional is how a conversion reports that nothing could be read; the rows call that
    // case "<end>".
    if (!iValue)
        return QStringLiteral("<end>");
    // Each case reads the variant through std::get with the type that belongs to that index: 0
    // qint32, 1 bool, 2 double, and any other index QString.
    switch (iValue->index()) {
    case 0:
        return QStringLiteral("int:") + QString::number(std::get<qint32>(*iValue));
    case 1:
        return std::get<bool>(*iValue) ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
    case 2:
        // With 17 significant digits the exact double shows, e.g. 35.681236 appears as
        // 35.681235999999998, so rows can tell near values apart.
        return QStringLiteral("double:") + QString::number(std::get<double>(*iValue), 'g', 17);
    default:
        return QStringLiteral("text:") + std::get<QString>(*iValue);
    }
}

} // namespace

class TestInboundCallText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case runs under a locale whose decimal point is ",": the page writes ".".
    void initTestCase()
    {
        // If the locale cannot be built, Error gives the reason, and a failure in initTestCase
        // keeps every case from running.
        QVERIFY2(FCommaLocale.Build(), qPrintable(FCommaLocale.Error()));
        QVERIFY(FCommaLocale.UseInThisProcess());
    }

    // The rows show these rules: two hex digits make one UTF-8 byte, %u or %U with four hex digits
    // makes one UTF-16 code unit, and '+' is not a space. A malformed escape is dropped along with
    // the characters it took. An escape cut off at the end is dropped. Invalid bytes and a lone
    // surrogate become U+FFFD.
    void decodesPercentEscapes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain") << "tarvek:SetLatLon(1,2)"
                               << "tarvek:SetLatLon(1,2)";
        QTest::newRow("utf-8 bytes") << "%E6%9D%B1%E4%BA%AC" << QStringLiteral("東京");
        QTest::newRow("lower-case hex") << "%e6%9d%b1" << QStringLiteral("東");
        QTest::newRow("code units") << "%u6771%U4EAC" << QStringLiteral("東京");
        QTest::newRow("code unit, mixed hex") << "%u00e9" << QStringLiteral("é");
        QTest::newRow("space and quotes") << "%20%22a%27"
                                          << " \"a'";
        QTest::newRow("plus stays") << "a+b"
                                    << "a+b";
        QTest::newRow("not hex: consumed") << "a%zzb"
                                           << "ab";
        QTest::newRow("half hex: consumed") << "a%4gb"
                                            << "ab";
        // All four places after %u are taken even when one is not hex, so "12x4" disappears as a
        // whole.
        QTest::newRow("code unit not hex: consumed") << "a%u12x4b"
                                                     << "ab";
        QTest::newRow("cut short at the end") << "a%4"
                                              << "a";
        QTest::newRow("lone percent") << "a%"
                                      << "a";
        QTest::newRow("code unit cut short") << "a%u12"
                                             << "a";
        QTest::newRow("lone u escape") << "%u"
                                       << "";
        QTest::newRow("lone surrogate") << "%uD83D!" << QStringLiteral("\uFFFD!");
        // Decoding knows nothing of call syntax; a later split at commas would see this comma as a
        // separator.
        QTest::newRow("encoded comma stays a comma") << "f(%2C)"
                                                     << "f(,)";
        // Only the low byte of an unencoded character survives: U+3041 keeps 0x41, which is 'A'.
        QTest::newRow("unencoded non-ASCII loses its high bits") << QStringLiteral("\u3041") << QString(QChar(u'A'));
        QTest::newRow("invalid UTF-8 gives replacement") << "a%FFb" << QStringLiteral("a\uFFFDb");
        QTest::newRow("empty") << ""
                               << "";
    }
    void decodesPercentEscapes()
    {
        QFETCH(QString, url);
        QFETCH(QString, decoded);
        QCOMPARE(PercentDecodeUrl(url), decoded);
    }

    // The rows show how ParseInboundCall splits a call. The name is everything between the scheme
    // and "(". The rest is split at every comma. Empty pieces are dropped, a missing ")" is
    // accepted, and text after ")" becomes one more piece. Quotes and spaces are left alone.
    void splitsCallText_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("call");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("two numbers") << "tarvek:SetLatLon(35.681236,139.767125)" << true << "SetLatLon"
                                     << QStringList{"35.681236", "139.767125"};
        QTest::newRow("spaces kept") << "tarvek:f( 35.5 , 139.5 )" << true << "f" << QStringList{" 35.5 ", " 139.5 "};
        QTest::newRow("no argument") << "tarvek:f()" << true << "f" << QStringList{};
        QTest::newRow("empty piece vanishes") << "tarvek:f(1,,2)" << true << "f" << QStringList{"1", "2"};
        QTest::newRow("text after the bracket") << "tarvek:f(1)x" << true << "f" << QStringList{"1", "x"};
        QTest::newRow("semicolon piece") << "tarvek:f(1,2);" << true << "f" << QStringList{"1", "2", ";"};
        QTest::newRow("no final bracket") << "tarvek:f(1,2" << true << "f" << QStringList{"1", "2"};
        QTest::newRow("no bracket at all") << "tarvek:f" << true << "f" << QStringList{};
        QTest::newRow("empty name") << "tarvek:(1)" << true << "" << QStringList{"1"};
        QTest::newRow("quotes are not special") << "tarvek:f('a,b')" << true << "f" << QStringList{"'a", "b'"};
        // A call needs something after the scheme and its colon; without it there is no value at
        // all, not a call with an empty name.
        QTest::newRow("only the scheme") << "tarvek:" << false << "" << QStringList{};
        QTest::newRow("shorter than the scheme") << "tar" << false << "" << QStringList{};
    }
    void splitsCallText()
    {
        QFETCH(QString, url);
        QFETCH(bool, call);
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        // 6 is the length of "tarvek"; as the rows show, neither the scheme nor its colon reaches
        // the name.
        const std::optional<TInboundCallText> parsed = ParseInboundCall(url, 6);
        QCOMPARE(parsed.has_value(), call);
        // Without a call there is no name or argument list to compare.
        if (!parsed)
            return;
        QCOMPARE(parsed->Name, name);
        QCOMPARE(parsed->Arguments, arguments);
    }

    // The rows show the order CleanArgument keeps. It first trims blanks at both ends, and control
    // characters count as blanks but U+00A0 does not. It then drops one trailing semicolon. Last,
    // it removes one matching pair of outer quotes.
    void cleansArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("blanks") << "  35.5 \t"
                                << "35.5";
        QTest::newRow("control characters are blanks") << QStringLiteral("\x01x\x1f") << "x";
        QTest::newRow("non-breaking space is not") << QStringLiteral("\u00a0x") << QStringLiteral("\u00a0x");
        QTest::newRow("semicolon") << "a ; "
                                   << "a";
        // Only one trailing semicolon is dropped; a second one stays part of the text.
        QTest::newRow("only one semicolon") << "a;;"
                                            << "a;";
        QTest::newRow("lone semicolon") << ";"
                                        << "";
        QTest::newRow("single quotes") << "'Tokyo'"
                                       << "Tokyo";
        QTest::newRow("double quotes") << "\"Tokyo\""
                                       << "Tokyo";
        // Blanks are trimmed before the quotes come off, so the blanks inside the quotes remain.
        QTest::newRow("blanks inside quotes kept") << " ' a ' "
                                                   << " a ";
        QTest::newRow("doubled single quote") << "'it''s'"
                                              << "it's";
        // Inside the removed quotes, a doubled quote of the same kind becomes one and a lone one
        // is dropped.
        QTest::newRow("lone single quote dropped") << "'it's'"
                                                   << "its";
        QTest::newRow("doubled double quote") << "\"say \"\"hi\"\"\""
                                              << "say \"hi\"";
        QTest::newRow("empty double quotes") << "\"\""
                                             << "";
        // Single quotes come off first and double quotes after them, so this nests down to "a";
        // the next row shows the reverse order does not happen.
        QTest::newRow("single, then double") << "'\"a\"'"
                                             << "a";
        QTest::newRow("double leaves single") << "\"'a'\""
                                              << "'a'";
        // A quote alone, or one without a partner, is left as text.
        QTest::newRow("one quote alone") << "'"
                                         << "'";
        QTest::newRow("unbalanced") << "'abc"
                                    << "'abc";
        QTest::newRow("quotes inside only") << "a'b'c"
                                            << "a'b'c";
    }
    void cleansArguments()
    {
        QFETCH(QString, argument);
        QFETCH(QString, cleaned);
        QCOMPARE(CleanArgument(argument), cleaned);
    }

    // Integer reads decimal with an optional sign, or hex after "$", "x" or "0x". Empty,
    // unreadable and out-of-range text gives 0, not "no value". Enumeration treats any number
    // other than 0 as true and reads true or false in any case. Other words stay text. Float reads
    // a point decimal or an exponent. Text is passed unchanged.
    void convertsByParameterKind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TScriptParamKind>("kind");
        QTest::addColumn<QString>("value");
        const auto integer = TScriptParamKind::Integer;
        const auto enumeration = TScriptParamKind::Enumeration;
        const auto floating = TScriptParamKind::Float;
        const auto text = TScriptParamKind::Text;
        QTest::newRow("integer") << "42" << integer << "int:42";
        QTest::newRow("signed integer") << "-42" << integer << "int:-42";
        QTest::newRow("plus sign") << "+7" << integer << "int:7";
        QTest::newRow("dollar hex") << "$1F" << integer << "int:31";
        QTest::newRow("x hex") << "x1f" << integer << "int:31";
        QTest::newRow("0x hex, signed") << "-0X10" << integer << "int:-16";
        QTest::newRow("not a number: 0") << "abc" << integer << "int:0";
        QTest::newRow("decimal: 0") << "1.5" << integer << "int:0";
        QTest::newRow("empty: 0") << "" << integer << "int:0";
        QTest::newRow("prefix alone: 0") << "0x" << integer << "int:0";
        // These two rows are the qint32 limits; the next one is one past the maximum and already
        // gives 0.
        QTest::newRow("largest") << "2147483647" << integer << "int:2147483647";
        QTest::newRow("smallest") << "-2147483648" << integer << "int:-2147483648";
        QTest::newRow("beyond 32 bits: 0") << "2147483648" << integer << "int:0";
        QTest::newRow("huge: 0") << "99999999999999999999999" << integer << "int:0";
        QTest::newRow("number true") << "2.5" << enumeration << "bool:true";
        QTest::newRow("negative number true") << "-1" << enumeration << "bool:true";
        QTest::newRow("zero false") << "0" << enumeration << "bool:false";
        QTest::newRow("word True") << "TRUE" << enumeration << "bool:true";
        QTest::newRow("word false") << "fAlSe" << enumeration << "bool:false";
        // The text value is kept, and invoking a Boolean parameter with it throws later, as
        // invokesEveryParameterType checks.
        QTest::newRow("other word stays text") << "yes" << enumeration << "text:yes";
        // 35.681236 has no exact double, so 17 digits show the nearest one.
        QTest::newRow("double") << "35.681236" << floating << "double:35.681235999999998";
        QTest::newRow("exponent") << "-1e3" << floating << "double:-1000";
        // Unlike Integer, an unreadable Float ends with no value, and the caller can report that.
        QTest::newRow("not a number ends") << "x" << floating << "<end>";
        QTest::newRow("empty ends") << "" << floating << "<end>";
        QTest::newRow("text") << " any 'thing' " << text << "text: any 'thing' ";
    }
    void convertsByParameterKind()
    {
        QFETCH(QString, text);
        QFETCH(TScriptParamKind, kind);
        QFETCH(QString, value);
        QCOMPARE(Shown(ScriptValueFromText(text, kind)), value);
    }

    // Under the comma locale set in initTestCase, "35,5" is still not read, so Float conversion
    // ignores the process locale and takes only a point.
    void floatReadsAPointWhateverTheLocale()
    {
        const auto comma = ScriptValueFromText(QStringLiteral("35,5"), TScriptParamKind::Float);
        const auto point = ScriptValueFromText(QStringLiteral("35.5"), TScriptParamKind::Float);
        QCOMPARE(Shown(comma), QStringLiteral("<end>"));
        QCOMPARE(Shown(point), QStringLiteral("double:35.5"));
    }

    // Lookup ignores only ASCII case. Of two names that differ only in case, both spellings find
    // the first one added. "STRAßE" finds "Straße" because ß is compared as it stands, and
    // "STRASSE" does not find it. A prefix or an empty name finds nothing.
    void findsMethodsIgnoringAsciiCase()
    {
        TScriptMethodTable table;
        QStringList called;
        table.Add({QStringLiteral("SetAddress"), {}, [&](const auto&) { called += "first"; }});
        table.Add({QStringLiteral("setaddress"), {}, [&](const auto&) { called += "second"; }});
        table.Add({QStringLiteral("Straße"), {}, [&](const auto&) { called += "sharp s"; }});
        // These names are known to be present, so the pointer Find returns is used without a null
        // check.
        table.Find(QStringLiteral("SETADDRESS"))->Invoke({});
        table.Find(QStringLiteral("setaddress"))->Invoke({});
        table.Find(QStringLiteral("STRAßE"))->Invoke({});
        QCOMPARE(called, (QStringList{"first", "first", "sharp s"}));
        QVERIFY(!table.Find(QStringLiteral("SetAddres")));
        QVERIFY(!table.Find(QStringLiteral("STRASSE")));
        QVERIFY(!table.Find(QString()));
    }

    // A double passed to a float parameter is narrowed: 35.681236 becomes 35.6812362670898 as
    // NumberToText writes it. The largest float passes and 1e-50 rounds to 0. Beyond float range
    // in either sign, a TException names the value and Single, and a text value throws as well.
    void invokesWithConvertedValues_data()
    {
        QTest::addColumn<TScriptValue>("value");
        QTest::addColumn<QString>("result");
        QTest::newRow("double to Single") << TScriptValue(35.681236) << "35.6812362670898";
        QTest::newRow("largest Single") << TScriptValue(3.4028234663852886e38) << "3.40282346638529E38";
        QTest::newRow("tiny rounds to zero") << TScriptValue(1e-50) << "0";
        QTest::newRow("beyond Single fails") << TScriptValue(3.5e38) << "error: 3.5E38 is out of the range of Single.";
        QTest::newRow("negative beyond fails")
            << TScriptValue(-1e300) << "error: -1E300 is out of the range of Single.";
        QTest::newRow("text fails") << TScriptValue(QStringLiteral("x"))
                                    << "error: A text value cannot be passed as Single.";
    }
    void invokesWithConvertedValues()
    {
        QFETCH(TScriptValue, value);
        QFETCH(QString, result);
        // One float parameter is enough for Add to record a single Float kind, which the next
        // check confirms.
        struct TSingleReceiver {
            QString Got;
            void Set(float iValue) { Got = NumberToText(iValue); }
        } receiver;
        TScriptMethodTable table;
        table.Add(QStringLiteral("Set"), &receiver, &TSingleReceiver::Set);
        // A lower-case lookup works here too, because Add keeps the name as given and Find ignores
        // ASCII case.
        QCOMPARE(table.Find(QStringLiteral("set"))->Parameters, std::vector<TScriptParamKind>{TScriptParamKind::Float});
        // The exception message goes into Got, so one string column compares a success and a
        // failure alike.
        try {
            table.Find(QStringLiteral("set"))->Invoke({value});
        } catch (const TException& error) {
            receiver.Got = QStringLiteral("error: ") + error.Message();
        }
        QCOMPARE(receiver.Got, result);
    }

    // Add derives the kinds from the member function's own parameter types: qint32 gives Integer,
    // bool gives Enumeration, float and double both give Float, and const QString& gives Text.
    void invokesEveryParameterType()
    {
        struct TAllReceiver {
            QString Got;
            int Set(qint32 a, bool b, float c, double d, const QString& e)
            {
                Got = QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(a)
                          .arg(b ? QStringLiteral("true") : QStringLiteral("false"))
                          .arg(double(c))
                          .arg(d)
                          .arg(e);
                return 1;
            }
        } receiver;
        TScriptMethodTable table;
        table.Add(QStringLiteral("Set"), &receiver, &TAllReceiver::Set);
        const TScriptMethod* method = table.Find(QStringLiteral("Set"));
        QCOMPARE(
            method->Parameters,
            (std::vector<TScriptParamKind>{TScriptParamKind::Integer, TScriptParamKind::Enumeration,
                                           TScriptParamKind::Float, TScriptParamKind::Float, TScriptParamKind::Text}));
        // The values are passed already converted, one for each parameter in order, so only the
        // step from script value to native argument is checked.
        method->Invoke({qint32(-3), true, 1.5, 2.25, QStringLiteral("t")});
        QCOMPARE(receiver.Got, QStringLiteral("-3 true 1.5 2.25 t"));
        // A text value in the bool place fails with TException instead of being read as a word.
        QVERIFY_THROWS_EXCEPTION(TException,
                                 method->Invoke({qint32(-3), QStringLiteral("yes"), 1.5, 2.25, QStringLiteral("t")}));
    }

private:
    // A member, so the locale built in initTestCase exists for every case that follows.
    TCommaLocale FCommaLocale;
};

// Runs the cases under a QCoreApplication; nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestInboundCallText)
#include "tst_InboundCallText.moc"
