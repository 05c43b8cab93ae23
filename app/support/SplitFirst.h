#pragma once

#include <QString>

// Cuts the part before the first occurrence of separator off text and returns it;
// text keeps what follows the separator. Without the separator the whole text is the
// head and text becomes empty. An empty text or separator returns "" and leaves text alone.
QString SplitFirst(QString& text, const QString& separator);
