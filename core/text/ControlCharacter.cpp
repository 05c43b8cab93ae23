#include "core/text/ControlCharacter.h"

#include <QChar>

bool IsControlCharacter(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
        return true;
    return QChar::category(c) == QChar::Other_Format;
}
