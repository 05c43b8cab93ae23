/*
 * Splits off a head at the first case-sensitive match of the separator: "a,b,c" with "," returns
 * "a" and leaves "b,c".
 */
#include "app/support/SplitFirst.h"

QString SplitFirst(QString& text, const QString& separator)
{
    if (text.isEmpty() || separator.isEmpty())
        return {};
    const qsizetype position = text.indexOf(separator, 0, Qt::CaseSensitive);
    if (position < 0) {
        QString head = text;
        text.clear();
        return head;
    }
    QString head = text.left(position);
    text.remove(0, position + separator.size());
    return head;
}
