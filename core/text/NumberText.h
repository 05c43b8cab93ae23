#pragma once

#include <QChar>
#include <QString>

#include "core/base/Exception.h"

// Number texts always have "." as decimal point, whatever the user's locale says.

// General format, 15 significant digits: plain decimals for 0 and for magnitudes in
// [1e-4, 1e15), otherwise d.dddE[-]x; no trailing zeros, no thousands separator.
QString NumberToText(double value);

// As the map page writes a coordinate: fixed notation rounded to six decimals (about 0.1 m),
// a tie rounded away from zero, trailing zeros and a trailing separator dropped, "0" for a
// value that rounds to zero. Finite values only.
QString CoordinateText(double value);

// Thrown when a text is not a number of the requested precision.
class TConvertError : public TException {
public:
    using TException::TException;
};

// Blanks (U+0020) around, optional sign, digits with an optional decimal point, optional
// exponent. Throws TConvertError for anything else or a value beyond the type's range,
// however it is written; a value too small for the type reads as zero.
// Instantiated for float (the grid's coordinates) and double (the page's arguments).
template <typename Number>
Number TextToNumber(const QString& text);

template <>
float TextToNumber<float>(const QString& text);
template <>
double TextToNumber<double>(const QString& text);
