/*
 * Turns argument text into a typed script value chosen by the kind of the receiving parameter,
 * then unwraps that value into the C++ parameter type. ScriptValueFromText picks the variant
 * alternative: qint32 for Integer, bool or kept text for Enumeration, double or nothing for Float,
 * and the string itself for Text. Each TScriptParam From then accepts only the alternative its own
 * kind produces and throws TException otherwise. So a bool parameter given text that is neither a
 * number nor true/false fails at From, with a message naming both types.
 */
#include "bridge/ScriptValue.h"

#include "core/text/AsciiText.h"
#include "core/text/NumberText.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

int DigitValue(QChar c, int iBase)
{
    // A digit whose value reaches the base is refused too, so decimal reading accepts only digit
    // values below 10.
    const int digit = HexDigitValue(c);
    return digit < iBase ? digit : -1;
}

// Optional sign, then decimal digits or hexadecimal ones after "$", "x" or "0x";
// anything else, or a value beyond 32 bits, reads as 0.
qint32 IntegerOrZero(const QString& iText)
{
    QStringView rest(iText);
    bool negative = false;
    if (rest.startsWith(u'+') || rest.startsWith(u'-')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    int base = 10;
    if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        rest = rest.mid(2);
    } else if (rest.startsWith(u'$') || rest.startsWith(u'x', Qt::CaseInsensitive)) {
        base = 16;
        rest = rest.mid(1);
    }
    // A bare sign or prefix such as "-", "0x" or "$" reads as 0.
    if (rest.isEmpty())
        return 0;
    // The magnitude may reach 2147483648 only when negative: "-2147483648" gives the qint32
    // minimum, while "2147483648" reads as 0.
    const qint64 limit = qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    qint64 value = 0;
    for (const QChar c : rest) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return 0;
        value = value * base + digit;
        // Checking after every digit keeps value at most limit * 16 + 15, far inside qint64.
        if (value > limit)
            return 0;
    }
    return qint32(negative ? -value : value);
}

QString TypeName(const TScriptValue& iValue)
{
    // In the order of the variant's alternatives, which index() selects.
    static const char* const names[] = {"Integer", "Boolean", "Double", "text"};
    return QLatin1String(names[iValue.index()]);
}

[[noreturn]] void ThrowMismatch(const TScriptValue& iValue, const char* iParameterType)
{
    throw TException(
        QStringLiteral("A %1 value cannot be passed as %2.").arg(TypeName(iValue), QLatin1String(iParameterType)));
}

template <typename T>
const T& Held(const TScriptValue& iValue, const char* iParameterType)
{
    // No conversion between alternatives: an integer given where a Double is expected throws.
    if (const T* held = std::get_if<T>(&iValue))
        return *held;
    ThrowMismatch(iValue, iParameterType);
}

} // namespace

std::optional<TScriptValue> ScriptValueFromText(const QString& iText, TScriptParamKind iKind)
{
    switch (iKind) {
    case TScriptParamKind::Integer:
        return IntegerOrZero(iText);
    case TScriptParamKind::Enumeration:
        try {
            // Any number other than zero is true, so "2" gives true and "0" false; only texts
            // TextToNumber rejects are compared with true and false, ignoring case.
            return TextToNumber<double>(iText) != 0;
        } catch (const TConvertError&) {
            if (iText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (iText.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return false;
            return iText;
        }
    case TScriptParamKind::Float:
        try {
            return TextToNumber<double>(iText);
        } catch (const TConvertError&) {
            // An empty optional tells the caller that the text is no number.
            return std::nullopt;
        }
    case TScriptParamKind::Text:
        break;
    }
    return iText;
}

qint32 TScriptParam<qint32>::From(const TScriptValue& iValue)
{
    return Held<qint32>(iValue, "Integer");
}

bool TScriptParam<bool>::From(const TScriptValue& iValue)
{
    return Held<bool>(iValue, "Boolean");
}

float TScriptParam<float>::From(const TScriptValue& iValue)
{
    const double value = Held<double>(iValue, "Single");
    // A double beyond the float range, such as 1e39, throws rather than becoming infinity.
    if (std::fabs(value) > double(FLT_MAX))
        throw TException(QStringLiteral("%1 is out of the range of Single.").arg(NumberToText(value)));
    return float(value);
}

double TScriptParam<double>::From(const TScriptValue& iValue)
{
    return Held<double>(iValue, "Double");
}

QString TScriptParam<QString>::From(const TScriptValue& iValue)
{
    return Held<QString>(iValue, "text");
}
