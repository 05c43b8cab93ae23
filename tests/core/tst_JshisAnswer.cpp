/*
 * Feeds built J-SHIS GeoJSON answers to GroundProfileOf and HazardProfileOf and compares what each
 * reads against an expected list. Helpers in the anonymous namespace build the answers. Feature
 * and Answer wrap a property object in a one-feature collection, With edits a property set, and
 * Read turns the parse result into strings: four values as text or "!problem", "no data" for an
 * empty optional, "malformed" for a thrown TJshisUnexpectedAnswer. Rows cover numbers in many
 * spellings, checks on ranges, controls and length in names, the mesh code named in the answer,
 * and bodies that are not such an answer at all.
 */
#include "core/base/Exception.h"
#include "core/jshis/JshisAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The mesh code every parse in this file is asked about; an answer naming any other mesh code must
// read as malformed.
const QString Tokyo = QStringLiteral("5339461132");

// A feature of an answer in the documented format around the given properties.
QJsonObject Feature(const QJsonObject& properties)
{
    return {{"type", "Feature"},
            {"geometry", QJsonObject{{"type", "Polygon"}, {"coordinates", QJsonArray()}}},
            {"properties", properties}};
}

// An answer in the documented format around the given properties; collection's members
// are added to (or replace those of) the collection.
QByteArray Answer(const QJsonObject& properties, const QJsonObject& collection = {})
{
    // The properties always go in as the single feature, so rows that need several features use
    // AnswerOfFeatures instead.
    QJsonObject answer{{"type", "FeatureCollection"}, {"features", QJsonArray{Feature(properties)}}};
    // insert replaces an existing key, so collection can overwrite "type" (even with null) as well
    // as add "status" or "metaData".
    for (auto it = collection.begin(); it != collection.end(); ++it)
        answer.insert(it.key(), it.value());
    // toJson writes indented text; the "cut short" row relies on its first 60 bytes not being a
    // whole document.
    return QJsonDocument(answer).toJson();
}

// Builds count copies of a character outside the BMP, each taking two UTF-16 units. Astral(40) is
// 80 units, more than the 64-character limit on names, yet it is read as valid, which shows names
// are counted in characters rather than units.
QString Astral(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUcs4(U"\U00020BB7"); // 𠮷, outside the BMP
    return text;
}

// An answer in the documented format with one feature for each of the given properties.
QByteArray AnswerOfFeatures(const QList<QJsonObject>& featureProperties)
{
    // Each properties object becomes its own feature, in list order, so a row can check which
    // feature's values win.
    QJsonArray features;
    for (const QJsonObject& properties : featureProperties)
        features.append(Feature(properties));
    return QJsonDocument(QJsonObject{{"type", "FeatureCollection"}, {"features", features}}).toJson();
}

// The ground properties in the documented form, every value a JSON text; rows derive their
// variants from it with With.
const QJsonObject Ground{{"MESHCODE", "5339461132"}, {"JCODE", "13"}, {"JNAME", "ローム台地"},
                         {"AVS", "297.6"},           {"ARV", "1.29"}, {"AVS_EB", "301.2"},
                         {"AVS_REF", "400"}};
// The hazard properties as documented, four probabilities written with six decimals.
const QJsonObject Hazard{{"MESHCODE", "5339461132"},
                         {"T30_I45_PS", "0.958712"},
                         {"T30_I50_PS", "0.781234"},
                         {"T30_I55_PS", "0.473500"},
                         {"T30_I60_PS", "0.150000"}};

// properties is taken by value, so every call returns an edited copy and nested calls apply
// several edits to one base. Undefined removes the key, while QJsonValue::Null writes a JSON null,
// which is a different case for the parser.
QJsonObject With(QJsonObject properties, const QString& name, const QJsonValue& value)
{
    if (value.isUndefined())
        properties.remove(name);
    else
        properties.insert(name, value);
    return properties;
}

// Each value as "text" or "!problem".
QStringList Values(const QList<TJshisValue>& values)
{
    // A leading '!' marks a value that failed a check, so one list of strings can hold good and
    // bad values side by side.
    QStringList texts;
    for (const TJshisValue& value : values)
        texts.append(value.Problem.isEmpty() ? value.Text : u'!' + value.Problem);
    return texts;
}

// The outcome as the tests name it: the values, "no data" or "malformed".
template <typename Profile, typename Parse, typename List>
QStringList Read(const QByteArray& answer, Parse parse, List list)
{
    // Profile must be named explicitly; Parse and List are deduced. An empty optional means the
    // answer was well formed with no features. Any exception other than TJshisUnexpectedAnswer
    // passes through and fails the test rather than reading as "malformed".
    try {
        const std::optional<Profile> profile = parse(answer, Tokyo);
        return profile ? Values(list(*profile)) : QStringList{"no data"};
    } catch (const TJshisUnexpectedAnswer&) {
        return {"malformed"};
    }
}

} // namespace

// The GeoJSON answers of both APIs in the documented format, with values that pass and fail
// their checks, and bodies that are no such answer.
class TestJshisAnswer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ground_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected"); // ARV, AVS, JCODE, JNAME; or "no data" / "malformed"
        // The documented values in the column order, ARV first; many rows whose changes must not
        // alter the reading expect exactly this.
        const QStringList documented{"1.29", "297.6", "13", "ローム台地"};
        QTest::newRow("documented") << Answer(Ground) << documented;
        // A UTF-8 byte order mark before the JSON is accepted.
        QTest::newRow("byte order mark") << "\xef\xbb\xbf" + Answer(Ground) << documented;
        // The mesh code is also found under a lower-case key.
        QTest::newRow("mesh code under another key")
            << Answer(With(With(Ground, "MESHCODE", QJsonValue::Undefined), "meshcode", Tokyo)) << documented;
        // A JSON number that equals the asked mesh code counts as the same code.
        QTest::newRow("mesh code as a number") << Answer(With(Ground, "MESHCODE", 5339461132.0)) << documented;
        // With no mesh code at all, the answer is still taken as being about the asked mesh.
        QTest::newRow("no mesh code") << Answer(With(Ground, "MESHCODE", QJsonValue::Undefined)) << documented;
        // Empty and null mesh codes count as absent, not as another mesh.
        QTest::newRow("empty and null mesh codes")
            << Answer(With(With(Ground, "MESHCODE", ""), "meshcode", QJsonValue::Null)) << documented;
        QTest::newRow("status Success and the mesh in metaData")
            << Answer(Ground, {{"status", "Success"}, {"metaData", QJsonObject{{"meshcode", Tokyo}}}}) << documented;
        // A named mesh that differs from Tokyo makes the whole answer malformed, whether written
        // as text, as a number, under the lower-case key or in metaData.
        QTest::newRow("another mesh") << Answer(With(Ground, "MESHCODE", "5238337032")) << QStringList{"malformed"};
        QTest::newRow("another mesh under another key")
            << Answer(With(Ground, "meshcode", "5238337032")) << QStringList{"malformed"};
        QTest::newRow("another mesh as a number")
            << Answer(With(Ground, "MESHCODE", 5238337032.0)) << QStringList{"malformed"};
        QTest::newRow("another mesh in metaData")
            << Answer(Ground, {{"metaData", QJsonObject{{"meshcode", "5238337032"}}}}) << QStringList{"malformed"};
        // A mesh code that is neither a text nor a number is rejected, even though the object
        // holds the right code.
        QTest::newRow("mesh code that is no code")
            << Answer(With(Ground, "MESHCODE", QJsonObject{{"code", Tokyo}})) << QStringList{"malformed"};
        // status passes only as the exact text "Success"; "Error", other letter case and a number
        // each reject the answer.
        QTest::newRow("status Error") << Answer(Ground, {{"status", "Error"}}) << QStringList{"malformed"};
        QTest::newRow("status in other letters") << Answer(Ground, {{"status", "success"}}) << QStringList{"malformed"};
        QTest::newRow("status not a text") << Answer(Ground, {{"status", 200}}) << QStringList{"malformed"};
        // An error status or a foreign mesh rejects even an empty collection, which would
        // otherwise read as "no data".
        QTest::newRow("empty collection with status Error")
            << QByteArray(R"({"type":"FeatureCollection","status":"Error","features":[]})") << QStringList{"malformed"};
        QTest::newRow("empty collection about another mesh")
            << QByteArray(R"({"type":"FeatureCollection","metaData":{"meshcode":"5238337032"},"features":[]})")
            << QStringList{"malformed"};
        // The top-level type must be FeatureCollection; a wrong or null type rejects an answer
        // whose features are fine.
        QTest::newRow("a Point with features") << Answer(Ground, {{"type", "Point"}}) << QStringList{"malformed"};
        QTest::newRow("no type") << Answer(Ground, {{"type", QJsonValue::Null}}) << QStringList{"malformed"};
        // An empty text and a null both read as an empty value with no problem, unlike a key that
        // is absent.
        QTest::newRow("no values: empty and null") << Answer(
            With(With(With(With(Ground, "ARV", ""), "AVS", QJsonValue::Null), "JCODE", ""), "JNAME", QJsonValue::Null))
                                                   << QStringList{"", "", "", ""};
        // Each missing attribute becomes its own problem naming the key, and the parse still
        // returns a profile.
        QTest::newRow("attributes missing") << Answer({{"MESHCODE", "5339461132"}})
                                            << QStringList{"!the answer holds no ARV", "!the answer holds no AVS",
                                                           "!the answer holds no JCODE", "!the answer holds no JNAME"};
        // JSON numbers are taken as readily as texts for ARV, AVS and JCODE.
        QTest::newRow("numbers as JSON numbers")
            << Answer(With(With(With(Ground, "ARV", 1.29), "AVS", 297.6), "JCODE", 13)) << documented;
        QTest::newRow("numbers in exponent notation")
            << Answer(With(With(Ground, "ARV", "1.29e0"), "AVS", "2.976E+2")) << documented;
        // ARV -1 fails as a decimal number before any range check, while AVS 0 reaches the check
        // above 0. JCODE is accepted as the JSON number 13 but not as 1.5, and JNAME as a number
        // is never a text.
        QTest::newRow("JSON numbers that fail the checks")
            << Answer(With(With(With(With(Ground, "ARV", -1), "AVS", 0), "JCODE", 1.5), "JNAME", 7))
            << QStringList{"!ARV is not a decimal number", "!AVS is not above 0", "!JCODE is not a text",
                           "!JNAME is not a text"};
        // "1e400" cannot be read as a double and fails as a number. "1e-30" is read but still
        // fails the check above 0.
        QTest::newRow("exponents beyond a double and below a decimal")
            << Answer(With(With(Ground, "ARV", "1e400"), "AVS", "1e-30"))
            << QStringList{"!ARV is not a decimal number", "!AVS is not above 0", "13", "ローム台地"};
        // A sign is never accepted, not even on an exponent-form number, and a leading blank makes
        // JCODE no whole number.
        QTest::newRow("signed, signed exponent, blanks")
            << Answer(With(With(With(Ground, "ARV", "-1.29"), "AVS", "-2.976e2"), "JCODE", " 13"))
            << QStringList{"!ARV is not a decimal number", "!AVS is not a decimal number",
                           "!JCODE is not a whole number", "ローム台地"};
        // A decimal comma, full-width digits and a fractional JCODE are all rejected.
        QTest::newRow("comma, full-width digits, fraction code")
            << Answer(With(With(With(Ground, "ARV", "1,29"), "AVS", "２９７.６"), "JCODE", "1.5"))
            << QStringList{"!ARV is not a decimal number", "!AVS is not a decimal number",
                           "!JCODE is not a whole number", "ローム台地"};
        // A point must be followed by digits.
        QTest::newRow("bare point after the digits")
            << Answer(With(With(Ground, "ARV", "1."), "AVS", "297."))
            << QStringList{"!ARV is not a decimal number", "!AVS is not a decimal number", "13", "ローム台地"};
        // A trailing line feed is not trimmed; it makes the value fail.
        QTest::newRow("line break after the number")
            << Answer(With(With(Ground, "ARV", "1.29\n"), "JCODE", "13\n"))
            << QStringList{"!ARV is not a decimal number", "297.6", "!JCODE is not a whole number", "ローム台地"};
        // Zero fails "above 0" however it is written, "0.00" as much as "0".
        QTest::newRow("zero amplification and velocity")
            << Answer(With(With(Ground, "ARV", "0.00"), "AVS", "0"))
            << QStringList{"!ARV is not above 0", "!AVS is not above 0", "13", "ローム台地"};
        // A control character in JNAME names its code point in the problem, as U+ and at least
        // four uppercase hex digits; the other three values are unaffected.
        QTest::newRow("name with an escape sequence")
            << Answer(With(Ground, "JNAME", "ローム\x1b[2J台地"))
            << QStringList{"1.29", "297.6", "13", "!JNAME holds the control character U+001B"};
        QTest::newRow("name with a bidirectional override")
            << Answer(With(Ground, "JNAME", QString::fromUtf16(u"ローム\u202E台地")))
            << QStringList{"1.29", "297.6", "13", "!JNAME holds the control character U+202E"};
        QTest::newRow("name with a line separator")
            << Answer(With(Ground, "JNAME", QString::fromUtf16(u"ローム\u2028台地")))
            << QStringList{"1.29", "297.6", "13", "!JNAME holds the control character U+2028"};
        QTest::newRow("name with C1 NEL")
            << Answer(With(Ground, "JNAME", QString::fromUtf16(u"ローム\u0085台地")))
            << QStringList{"1.29", "297.6", "13", "!JNAME holds the control character U+0085"};
        // 64 characters is the longest name kept; 65 gives a problem with the count.
        QTest::newRow("name of 64 characters") << Answer(With(Ground, "JNAME", QString(64, u'台')))
                                               << QStringList{"1.29", "297.6", "13", QString(64, u'台')};
        QTest::newRow("name of 65 characters")
            << Answer(With(Ground, "JNAME", QString(65, u'台')))
            << QStringList{"1.29", "297.6", "13", "!JNAME is too long (65 characters)"};
        // Only the first feature is read; the second's ARV and JNAME are ignored.
        QTest::newRow("two features: the first one's values")
            << AnswerOfFeatures({Ground, With(With(Ground, "ARV", "2.50"), "JNAME", "砂丘")}) << documented;
        QTest::newRow("name of 40 characters outside the BMP")
            << Answer(With(Ground, "JNAME", Astral(40))) << QStringList{"1.29", "297.6", "13", Astral(40)};
        QTest::newRow("name of 64 characters outside the BMP")
            << Answer(With(Ground, "JNAME", Astral(64))) << QStringList{"1.29", "297.6", "13", Astral(64)};
        QTest::newRow("name of 65 characters outside the BMP")
            << Answer(With(Ground, "JNAME", Astral(65)))
            << QStringList{"1.29", "297.6", "13", "!JNAME is too long (65 characters)"};
        // Tag characters beyond the BMP count as controls too, U+E0041 and the last one, U+E007F.
        QTest::newRow("name with a tag character")
            << Answer(With(Ground, "JNAME", QString::fromUcs4(U"ローム\U000E0041台地")))
            << QStringList{"1.29", "297.6", "13", "!JNAME holds the control character U+E0041"};
        QTest::newRow("name with the last tag character")
            << Answer(With(Ground, "JNAME", QString::fromUcs4(U"ローム台地\U000E007F")))
            << QStringList{"1.29", "297.6", "13", "!JNAME holds the control character U+E007F"};
        QTest::newRow("name with a lone surrogate")
            << QByteArray(Answer(With(Ground, "JNAME", "ローム@台地")).replace("@", "\\ud842"))
            << QStringList{"1.29", "297.6", "13", "!JNAME holds the control character U+D842"};
        QTest::newRow("name with an isolate")
            << Answer(With(Ground, "JNAME", QString::fromUtf16(u"ローム\u2067台地")))
            << QStringList{"1.29", "297.6", "13", "!JNAME holds the control character U+2067"};
        // Each of these four characters at the start of JNAME gives the formula problem, with the
        // character quoted in the message.
        for (const char* start : {"=", "+", "-", "@"}) {
            QTest::addRow("name beginning with %s", start)
                << Answer(With(Ground, "JNAME", start + QStringLiteral("HYPERLINK(\"x\")")))
                << QStringList{"1.29", "297.6", "13",
                               QStringLiteral("!JNAME begins with \"%1\", as a formula would").arg(start)};
        }
        // The same characters anywhere after the first leave the name valid.
        QTest::newRow("those characters after the first")
            << Answer(With(Ground, "JNAME", "ローム=+-@台地")) << QStringList{"1.29", "297.6", "13", "ローム=+-@台地"};
        // An empty features list is the one body in this table read as "no data".
        QTest::newRow("empty collection")
            << QByteArray(R"({"type":"FeatureCollection","features":[]})") << QStringList{"no data"};
        // A missing features key, features that are not a list, and a feature or properties that
        // are not objects all reject the answer.
        QTest::newRow("no features") << QByteArray(R"({"type":"FeatureCollection"})") << QStringList{"malformed"};
        QTest::newRow("features not a list")
            << QByteArray(R"({"type":"FeatureCollection","features":{"properties":{}}})") << QStringList{"malformed"};
        QTest::newRow("feature without properties")
            << QByteArray(R"({"type":"FeatureCollection","features":[{"type":"Feature"}]})")
            << QStringList{"malformed"};
        QTest::newRow("feature not an object")
            << QByteArray(R"({"type":"FeatureCollection","features":[7]})") << QStringList{"malformed"};
        // This body has no type at all and a text for properties; either is enough to reject it.
        QTest::newRow("properties not an object")
            << QByteArray(R"({"features":[{"properties":"ARV=1.29"}]})") << QStringList{"malformed"};
        QTest::newRow("array") << QByteArray("[]") << QStringList{"malformed"};
        // The first 60 bytes of a valid answer, an incomplete document.
        QTest::newRow("cut short") << Answer(Ground).left(60) << QStringList{"malformed"};
        QTest::newRow("html page") << QByteArray("<html><body>busy</body></html>") << QStringList{"malformed"};
        QTest::newRow("empty body") << QByteArray() << QStringList{"malformed"};
        // 100000 opening brackets must come back as malformed rather than exhaust the stack.
        QTest::newRow("nested deeper than a parser should go") << QByteArray(100000, '[') << QStringList{"malformed"};
    }
    void ground()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);
        // The lambda lists the four values in the order of the expected column; Read turns them
        // into strings.
        const QStringList read = Read<TGroundProfile>(answer, GroundProfileOf, [](const TGroundProfile& p) {
            return QList<TJshisValue>{p.Amplification, p.AverageVelocity, p.LandformCode, p.LandformName};
        });
        QCOMPARE(read, expected);
        // Reached only when the answer read as expected, so four values mean a profile.
        if (expected.size() == 4)
            QCOMPARE(HasProblem(GroundProfileOf(answer, Tokyo).value()), expected.join(QString()).contains(u'!'));
    }

    void hazard_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected"); // 5-, 5+, 6-, 6+; or "no data" / "malformed"
        // Values written as documented come back as written.
        QTest::newRow("documented") << Answer(Hazard) << QStringList{"0.958712", "0.781234", "0.473500", "0.150000"};
        // 0 and 1 are both in range, and each keeps the spelling it had.
        QTest::newRow("the ends of the range")
            << Answer(With(With(With(With(Hazard, "T30_I45_PS", "1"), "T30_I50_PS", "1.000000"), "T30_I55_PS", "0"),
                           "T30_I60_PS", "0.000000"))
            << QStringList{"1", "1.000000", "0", "0.000000"};
        // "1.000001" is above 1 and fails the range. "-0.1" fails as a number because of its sign.
        // "4.7e-1" and the JSON number 0.15 are accepted and rewritten with six decimals as
        // "0.470000" and "0.150000".
        QTest::newRow("outside the range and not written as documented")
            << Answer(With(
                   With(With(With(Hazard, "T30_I45_PS", "1.000001"), "T30_I50_PS", "-0.1"), "T30_I55_PS", "4.7e-1"),
                   "T30_I60_PS", 0.15))
            << QStringList{"!T30_I45_PS is not a probability (above 1)", "!T30_I50_PS is not a decimal number",
                           "0.470000", "0.150000"};
        // Exponent forms and JSON numbers are written out with six decimals: 1 gives "1.000000"
        // and 1.5e-7 rounds to "0.000000".
        QTest::newRow("JSON numbers and exponents, written with six decimals") << Answer(
            With(With(With(With(Hazard, "T30_I45_PS", 0.958712), "T30_I50_PS", "7.81234E-1"), "T30_I55_PS", 1),
                 "T30_I60_PS", 1.5e-7)) << QStringList{"0.958712", "0.781234", "1.000000", "0.000000"};
        // 1.0000004 would round to 1.000000 at six decimals, yet it fails as above 1, so the range
        // is checked on the value before rounding. A negative JSON number fails as no decimal
        // number, as a signed text does.
        QTest::newRow("numbers just above 1 and below 0")
            << Answer(
                   With(With(With(Hazard, "T30_I45_PS", 1.0000004), "T30_I50_PS", "1.0000004e0"), "T30_I55_PS", -0.1))
            << QStringList{"!T30_I45_PS is not a probability (above 1)", "!T30_I50_PS is not a probability (above 1)",
                           "!T30_I55_PS is not a decimal number", "0.150000"};
        // Empty and null give empty values without problems, while the removed T30_I60_PS is
        // reported as missing.
        QTest::newRow("no values and a missing one")
            << Answer(With(With(With(Hazard, "T30_I45_PS", ""), "T30_I50_PS", QJsonValue::Null), "T30_I60_PS",
                           QJsonValue::Undefined))
            << QStringList{"", "", "0.473500", "!the answer holds no T30_I60_PS"};
        // As in the ground answer, a trailing line feed makes the value fail.
        QTest::newRow("line break after the number")
            << Answer(With(Hazard, "T30_I45_PS", "0.958712\n"))
            << QStringList{"!T30_I45_PS is not a decimal number", "0.781234", "0.473500", "0.150000"};
        // "nan" and "inf" are not decimal numbers, though they may read as doubles elsewhere.
        QTest::newRow("NaN and infinity as texts")
            << Answer(With(With(Hazard, "T30_I45_PS", "nan"), "T30_I50_PS", "inf"))
            << QStringList{"!T30_I45_PS is not a decimal number", "!T30_I50_PS is not a decimal number", "0.473500",
                           "0.150000"};
        // A ground answer given to the hazard parse is well formed; each hazard key is simply
        // missing.
        QTest::newRow("a ground answer") << Answer(Ground)
                                         << QStringList{
                                                "!the answer holds no T30_I45_PS", "!the answer holds no T30_I50_PS",
                                                "!the answer holds no T30_I55_PS", "!the answer holds no T30_I60_PS"};
        QTest::newRow("empty collection")
            << QByteArray(R"({"type":"FeatureCollection","features":[]})") << QStringList{"no data"};
        QTest::newRow("not JSON") << QByteArray("T30_I45_PS=0.958712") << QStringList{"malformed"};
    }
    void hazard()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);
        // The four probabilities in the column order: 5-, 5+, 6-, 6+.
        const QStringList read = Read<THazardProfile>(answer, HazardProfileOf, [](const THazardProfile& p) {
            return QList<TJshisValue>{p.Intensity5Lower, p.Intensity5Upper, p.Intensity6Lower, p.Intensity6Upper};
        });
        QCOMPARE(read, expected);
        // Reached only when the answer read as expected, so four values mean a profile.
        if (expected.size() == 4)
            QCOMPARE(HasProblem(HazardProfileOf(answer, Tokyo).value()), expected.join(QString()).contains(u'!'));
    }
};

QTEST_APPLESS_MAIN(TestJshisAnswer)
#include "tst_JshisAnswer.moc"
