#pragma once

#include <QStringView>

// The numbers the J-SHIS services write, in the one form that may go unchanged into the
// grid, a table or a line of fields: a plain decimal of 1 to 10 digits, optionally "." and 1
// to 10 more; no sign, exponent, blank or separator. "-", "NaN", "inf", "1." and ".5" are
// none.
bool IsPlainDecimal(QStringView text);

// The check of a measure that is above 0 when there is one (the ground amplification
// factor ARV, the velocity AVS30).
enum class TPositiveDecimal {
    Usable,
    NotDecimal,   // not a plain decimal
    NotAboveZero, // a plain decimal, but 0
};
TPositiveDecimal CheckPositiveDecimal(QStringView text);
