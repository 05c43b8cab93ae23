#pragma once

#include <QChar>
#include <QString>

#include "Exception.h"

// Number texts follow one process-wide decimal separator, taken from the user's
// locale the first time it is needed (or set once by the program at start-up).
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);

// General format, 15 significant digits: plain decimals for 0 and for magnitudes in
// [1e-4, 1e15), otherwise d.dddE[-]x; no trailing zeros, no thousands separator.
QString NumberToText(double value);

// Thrown when a text is not a number of the requested precision.
class TConvertError : public TException {
public:
    using TException::TException;
};

// Blanks (U+0020) around, optional sign, digits with an optional decimal separator,
// optional exponent. Throws TConvertError for anything else or a value out of range.
// Instantiated for float (the grid's coordinates) and double (the page's arguments).
template <typename Number>
Number TextToNumber(const QString& text);

template <> float TextToNumber<float>(const QString& text);
template <> double TextToNumber<double>(const QString& text);
