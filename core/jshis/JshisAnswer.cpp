/*
 * Reads a J-SHIS GeoJSON body into a ground or hazard profile. FirstProperties throws TException
 * only when the structure is wrong. Each attribute is then checked on its own by TextOf and a
 * typed checker, which record a Problem instead of throwing, so one bad value leaves the rest
 * usable. HasProblem then tells whether any attribute was refused.
 */
#include "core/jshis/JshisAnswer.h"

#include "core/base/Exception.h"
#include "core/text/ControlCharacter.h"
#include "core/text/DecimalText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <initializer_list>

namespace {

constexpr qsizetype MaxNameLength = 64;

TException Unexpected(const QString& what)
{
    return TException(QStringLiteral("unexpected answer of J-SHIS: %1").arg(what));
}

// The first feature's properties; nothing for an empty collection.
std::optional<QJsonObject> FirstProperties(const QByteArray& answer)
{
    // A leading UTF-8 byte order mark is cut off; the rest of the body is parsed unchanged.
    const QByteArray bom = QByteArrayLiteral("\xef\xbb\xbf");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.startsWith(bom) ? answer.mid(bom.size()) : answer,
                                                           &error);
    if (!document.isObject())
        throw Unexpected(error.error != QJsonParseError::NoError ? error.errorString()
                                                                 : QStringLiteral("not an object"));
    const QJsonValue features = document.object().value(QLatin1String("features"));
    if (!features.isArray())
        throw Unexpected(QStringLiteral("no list of features"));
    // An empty features array means no data for the mesh; only the first feature is read.
    if (features.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue properties = features.toArray().first().toObject().value(QLatin1String("properties"));
    if (!properties.isObject())
        throw Unexpected(QStringLiteral("the first feature has no properties"));
    return properties.toObject();
}

TJshisValue Refused(const QString& problem)
{
    // A refused value carries no text, so whatever shows Text never shows the rejected one.
    return {QString(), problem};
}

// The attribute's text when it is one ("" and null: no value); a value that is no text, or
// a missing attribute, is a problem.
TJshisValue TextOf(const QJsonObject& properties, QLatin1String name)
{
    // A missing attribute is a problem, null gives two empty fields, and any non-text, a JSON
    // number included, is a problem; "" comes back as an empty text, as null does.
    const QJsonValue value = properties.value(name);
    if (value.isUndefined())
        return Refused(QStringLiteral("the answer holds no %1").arg(name));
    if (value.isNull())
        return {};
    if (!value.isString())
        return Refused(QStringLiteral("%1 is not a text").arg(name));
    return {value.toString(), QString()};
}

TJshisValue PositiveNumber(const QJsonObject& properties, QLatin1String name)
{
    TJshisValue value = TextOf(properties, name);
    // No value passes unchecked; only a present text must be a decimal above 0.
    if (value.Text.isEmpty())
        return value;
    switch (CheckPositiveDecimal(value.Text)) {
    case TPositiveDecimal::Usable:
        break;
    case TPositiveDecimal::NotDecimal:
        return Refused(QStringLiteral("%1 is not a decimal number").arg(name));
    case TPositiveDecimal::NotAboveZero:
        return Refused(QStringLiteral("%1 is not above 0").arg(name));
    }
    return value;
}

TJshisValue Probability(const QJsonObject& properties, QLatin1String name)
{
    TJshisValue value = TextOf(properties, name);
    if (value.Text.isEmpty())
        return value;
    if (!IsPlainDecimal(value.Text))
        return Refused(QStringLiteral("%1 is not a decimal number").arg(name));
    // Only the upper bound is checked here: "1.000001" is refused and "1.000000" passes.
    if (!(value.Text.toDouble() <= 1))
        return Refused(QStringLiteral("%1 is not a probability (above 1)").arg(name));
    return value;
}

TJshisValue WholeNumber(const QJsonObject& properties, QLatin1String name)
{
    // Anchored, so only one to four ASCII digits match: "12345", "1.0" and "-1" are refused, while
    // an empty value passes.
    static const QRegularExpression Pattern(QRegularExpression::anchoredPattern(u"[0-9]{1,4}"));
    TJshisValue value = TextOf(properties, name);
    if (!value.Text.isEmpty() && !Pattern.match(value.Text).hasMatch())
        return Refused(QStringLiteral("%1 is not a whole number").arg(name));
    return value;
}

// A text from outside that is shown as a value: one that could act in a terminal or break a
// row is refused rather than altered, and so is one too long for a name.
TJshisValue Name(const QJsonObject& properties, QLatin1String name)
{
    TJshisValue value = TextOf(properties, name);
    // The limit counts UTF-16 units, so 65 units are refused even when they make fewer characters.
    if (value.Text.size() > MaxNameLength)
        return Refused(QStringLiteral("%1 is too long (%2 characters)").arg(name).arg(value.Text.size()));
    for (const QChar c : std::as_const(value.Text)) {
        // The first control character is named by its code point in four or more hex digits, such
        // as U+001B, never by quoting the text.
        if (IsControlCharacter(c.unicode()))
            return Refused(QStringLiteral("%1 holds the control character U+%2")
                               .arg(name, QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    }
    return value;
}

bool AnyProblem(std::initializer_list<const TJshisValue*> values)
{
    // True as soon as one value has a Problem; an empty value without one does not count.
    for (const TJshisValue* value : values) {
        if (!value->Problem.isEmpty())
            return true;
    }
    return false;
}

} // namespace

std::optional<TGroundProfile> GroundProfileOf(const QByteArray& answer)
{
    const std::optional<QJsonObject> properties = FirstProperties(answer);
    if (!properties)
        return std::nullopt;
    // Each attribute is checked on its own, so a refused one keeps its Problem while the others
    // keep their text.
    return TGroundProfile{PositiveNumber(*properties, QLatin1String("ARV")),
                          PositiveNumber(*properties, QLatin1String("AVS")),
                          WholeNumber(*properties, QLatin1String("JCODE")), Name(*properties, QLatin1String("JNAME"))};
}

std::optional<THazardProfile> HazardProfileOf(const QByteArray& answer)
{
    const std::optional<QJsonObject> properties = FirstProperties(answer);
    if (!properties)
        return std::nullopt;
    return THazardProfile{
        Probability(*properties, QLatin1String("T30_I45_PS")), Probability(*properties, QLatin1String("T30_I50_PS")),
        Probability(*properties, QLatin1String("T30_I55_PS")), Probability(*properties, QLatin1String("T30_I60_PS"))};
}

bool HasProblem(const TGroundProfile& profile)
{
    return AnyProblem({&profile.Amplification, &profile.AverageVelocity, &profile.LandformCode, &profile.LandformName});
}

bool HasProblem(const THazardProfile& profile)
{
    return AnyProblem(
        {&profile.Intensity5Lower, &profile.Intensity5Upper, &profile.Intensity6Lower, &profile.Intensity6Upper});
}
