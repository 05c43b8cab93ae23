#include "core/text/DecimalText.h"

#include <QRegularExpression>
#include <QString>

bool IsPlainDecimal(QStringView text)
{
    static const QRegularExpression Pattern(QRegularExpression::anchoredPattern(u"[0-9]{1,10}(\\.[0-9]{1,10})?"));
    return Pattern.match(text).hasMatch();
}

TPositiveDecimal CheckPositiveDecimal(QStringView text)
{
    if (!IsPlainDecimal(text))
        return TPositiveDecimal::NotDecimal;
    // Twenty digits at most: every one of them is a double, and only all zeros give 0.
    return text.toDouble() > 0 ? TPositiveDecimal::Usable : TPositiveDecimal::NotAboveZero;
}
