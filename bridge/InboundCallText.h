#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The text work of an inbound call from the page: pure functions, so that they can be
// tested and fuzzed without threads or a browser.

// Decodes a URL as the page encoded it: "%XX" is one byte, "%uXXXX" (or "%UXXXX") the
// UTF-8 bytes of one UTF-16 code unit (a lone surrogate has none and gives U+FFFD);
// an escape whose digits are not all hexadecimal, or that the text cuts short,
// contributes nothing but its characters are consumed; every other character gives
// the low eight bits of its code. The bytes are read as UTF-8.
QString PercentDecodeUrl(const QString& iURL);

struct TInboundCallText {
    QString Name;
    QStringList Arguments; // raw pieces, not yet cleaned
};

// Splits a decoded URL into method name and argument pieces, after dropping its first
// iSchemeLength + 1 characters (scheme and colon). The name ends at the first "(";
// the rest is cut at every "," and ")", and empty pieces are dropped.
// Nothing when no text follows the scheme.
std::optional<TInboundCallText> ParseInboundCall(const QString& iURL, qsizetype iSchemeLength);

// One argument piece as the method sees it: blanks and control characters around it,
// a trailing ";" and one level of single, then double, quotes removed; inside quotes a
// doubled quote stands for one and a lone one is dropped.
QString CleanArgument(const QString& iArgument);
