#include "core/jshis/JshisAnswer.h"

#include "core/text/ControlCharacter.h"
#include "core/text/DecimalText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <initializer_list>

namespace {

constexpr qsizetype MaxNameLength = 64;

TJshisUnexpectedAnswer Unexpected(const QString& what)
{
    return TJshisUnexpectedAnswer(QStringLiteral("unexpected answer of J-SHIS: %1").arg(what));
}

// A mesh code as the answer names it: a text, or a whole JSON number (ten digits fit a
// double exactly); anything else names no mesh this program asked about.
QString MeshCodeText(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number >= 0 && number < 1e10 && std::floor(number) == number ? QString::number(qint64(number))
                                                                            : QStringLiteral("?");
    }
    return value.isString() ? value.toString() : QStringLiteral("?");
}

// An answer about another mesh would be shown and kept as this mesh's: every place the
// answer names its mesh must name the asked one (an empty text or null names none).
void CheckMesh(const QJsonObject& object, const QString& meshCode)
{
    for (const QLatin1String key : {QLatin1String("MESHCODE"), QLatin1String("meshcode")}) {
        const QJsonValue named = object.value(key);
        if (!named.isUndefined() && !named.isNull() && named != QLatin1String("") && MeshCodeText(named) != meshCode)
            throw Unexpected(QStringLiteral("it is about another mesh than %1").arg(meshCode));
    }
}

// The first feature's properties; nothing for an empty collection.
std::optional<QJsonObject> FirstProperties(const QByteArray& answer, const QString& meshCode)
{
    const QByteArray bom = QByteArrayLiteral("\xef\xbb\xbf");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.startsWith(bom) ? answer.mid(bom.size()) : answer,
                                                           &error);
    if (!document.isObject())
        throw Unexpected(error.error != QJsonParseError::NoError ? error.errorString()
                                                                 : QStringLiteral("not an object"));
    const QJsonObject collection = document.object();
    if (collection.value(QLatin1String("type")) != QLatin1String("FeatureCollection"))
        throw Unexpected(QStringLiteral("not a FeatureCollection"));
    const QJsonValue status = collection.value(QLatin1String("status"));
    if (!status.isUndefined() && status != QLatin1String("Success"))
        throw Unexpected(QStringLiteral("its status is not Success"));
    const QJsonValue metaData = collection.value(QLatin1String("metaData"));
    if (metaData.isObject())
        CheckMesh(metaData.toObject(), meshCode);
    const QJsonValue features = collection.value(QLatin1String("features"));
    if (!features.isArray())
        throw Unexpected(QStringLiteral("no list of features"));
    if (features.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue properties = features.toArray().first().toObject().value(QLatin1String("properties"));
    if (!properties.isObject())
        throw Unexpected(QStringLiteral("the first feature has no properties"));
    CheckMesh(properties.toObject(), meshCode);
    return properties.toObject();
}

TJshisValue Refused(const QString& problem)
{
    return {QString(), problem};
}

// The attribute's text when it is one ("" and null: no value); a value that is no text, or
// a missing attribute, is a problem.
TJshisValue TextOf(const QJsonObject& properties, QLatin1String name)
{
    const QJsonValue value = properties.value(name);
    if (value.isUndefined())
        return Refused(QStringLiteral("the answer holds no %1").arg(name));
    if (value.isNull())
        return {};
    if (!value.isString())
        return Refused(QStringLiteral("%1 is not a text").arg(name));
    return {value.toString(), QString()};
}

// The number of a value that some servers and clients write as a JSON number or in exponent
// notation ("4.7e-1"); nothing for a plain decimal text, which stays as the service wrote it,
// and for anything else, which the checks then refuse.
std::optional<double> NumberOf(const QJsonValue& value)
{
    static const QRegularExpression Exponent(
        QRegularExpression::anchoredPattern(u"[0-9]{1,10}(\\.[0-9]{1,20})?[eE][+-]?[0-9]{1,3}"));
    if (value.isDouble())
        return value.toDouble();
    if (value.isString() && Exponent.match(value.toString()).hasMatch())
        return value.toString().toDouble();
    return std::nullopt;
}

// A number in plain decimal notation with at most ten decimals and no trailing zeros.
QString PlainDecimal(double number)
{
    QString text = QString::number(number, 'f', 10);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

TJshisValue PositiveNumber(const QJsonObject& properties, QLatin1String name)
{
    const std::optional<double> number = NumberOf(properties.value(name));
    TJshisValue value = number ? TJshisValue{PlainDecimal(*number), QString()} : TextOf(properties, name);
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
    // Checked before it is written with six decimals, so that 1.0000004 is not taken for 1.
    const std::optional<double> number = NumberOf(properties.value(name));
    if (number && *number > 1)
        return Refused(QStringLiteral("%1 is not a probability (above 1)").arg(name));
    TJshisValue value = number ? TJshisValue{QString::number(*number, 'f', 6), QString()} : TextOf(properties, name);
    if (value.Text.isEmpty())
        return value;
    if (!IsPlainDecimal(value.Text))
        return Refused(QStringLiteral("%1 is not a decimal number").arg(name));
    if (!(value.Text.toDouble() <= 1))
        return Refused(QStringLiteral("%1 is not a probability (above 1)").arg(name));
    return value;
}

TJshisValue WholeNumber(const QJsonObject& properties, QLatin1String name)
{
    static const QRegularExpression Pattern(QRegularExpression::anchoredPattern(u"[0-9]{1,4}"));
    const QJsonValue json = properties.value(name);
    const bool whole = json.isDouble() && json.toDouble() >= 0 && json.toDouble() < 1e4
        && std::floor(json.toDouble()) == json.toDouble();
    TJshisValue value = whole ? TJshisValue{QString::number(json.toInt()), QString()} : TextOf(properties, name);
    if (!value.Text.isEmpty() && !Pattern.match(value.Text).hasMatch())
        return Refused(QStringLiteral("%1 is not a whole number").arg(name));
    return value;
}

// A text from outside that is shown as a value: one that could act in a terminal, break a
// row or start a formula in a spreadsheet is refused rather than altered, and so is one too
// long for a name.
TJshisValue Name(const QJsonObject& properties, QLatin1String name)
{
    TJshisValue value = TextOf(properties, name);
    // Counted as characters: a name outside the BMP takes two UTF-16 units per character.
    const qsizetype characters = value.Text.toUcs4().size();
    if (characters > MaxNameLength)
        return Refused(QStringLiteral("%1 is too long (%2 characters)").arg(name).arg(characters));
    if (const std::optional<char32_t> c = FirstControlCharacter(value.Text))
        return Refused(QStringLiteral("%1 holds the control character U+%2")
                           .arg(name, QString::number(quint32(*c), 16).toUpper().rightJustified(4, u'0')));
    if (!value.Text.isEmpty() && QStringView(u"=+-@").contains(value.Text.front()))
        return Refused(QStringLiteral("%1 begins with \"%2\", as a formula would").arg(name, value.Text.front()));
    return value;
}

bool AnyProblem(std::initializer_list<const TJshisValue*> values)
{
    for (const TJshisValue* value : values) {
        if (!value->Problem.isEmpty())
            return true;
    }
    return false;
}

} // namespace

std::optional<TGroundProfile> GroundProfileOf(const QByteArray& answer, const QString& meshCode)
{
    const std::optional<QJsonObject> properties = FirstProperties(answer, meshCode);
    if (!properties)
        return std::nullopt;
    return TGroundProfile{PositiveNumber(*properties, QLatin1String("ARV")),
                          PositiveNumber(*properties, QLatin1String("AVS")),
                          WholeNumber(*properties, QLatin1String("JCODE")), Name(*properties, QLatin1String("JNAME"))};
}

std::optional<THazardProfile> HazardProfileOf(const QByteArray& answer, const QString& meshCode)
{
    const std::optional<QJsonObject> properties = FirstProperties(answer, meshCode);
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
