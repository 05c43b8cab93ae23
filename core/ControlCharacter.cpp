/*
 * Classifies a character by Unicode category: control, format, and line or paragraph separators.
 */
#include "core/ControlCharacter.h"

bool IsControlCharacter(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}
