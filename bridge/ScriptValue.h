#pragma once

#include "core/base/Exception.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

// A value that the page hands to a host method, before it meets the parameter's type.
using TScriptValue = std::variant<qint32, bool, double, QString>;

// How an argument text is read: by the kind of the parameter that receives it.
enum class TScriptParamKind {
    Integer,     // a 32-bit integer; a text that is none reads as 0
    Enumeration, // a Boolean; a text that is neither number nor True/False stays text
    Float,       // a double in the number format of the user's locale
    Text,
};

// The value for a parameter of kind iKind; nothing when a floating-point text is not a
// number, which ends the call.
std::optional<TScriptValue> ScriptValueFromText(const QString& iText, TScriptParamKind iKind);

// Parameter kinds and conversions of the C++ types that host methods may take.
template <typename T>
struct TScriptParam;

template <>
struct TScriptParam<qint32> {
    static constexpr TScriptParamKind Kind = TScriptParamKind::Integer;
    static qint32 From(const TScriptValue& iValue);
};
template <>
struct TScriptParam<bool> {
    static constexpr TScriptParamKind Kind = TScriptParamKind::Enumeration;
    static bool From(const TScriptValue& iValue);
};
template <>
struct TScriptParam<float> {
    static constexpr TScriptParamKind Kind = TScriptParamKind::Float;
    // Throws TException when the value lies outside the single-precision range.
    static float From(const TScriptValue& iValue);
};
template <>
struct TScriptParam<double> {
    static constexpr TScriptParamKind Kind = TScriptParamKind::Float;
    static double From(const TScriptValue& iValue);
};
template <>
struct TScriptParam<QString> {
    static constexpr TScriptParamKind Kind = TScriptParamKind::Text;
    static QString From(const TScriptValue& iValue);
};
