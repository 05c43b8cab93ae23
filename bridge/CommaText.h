#pragma once

#include <QString>
#include <QStringList>

// Splits a comma text: items separated by ",", blanks and control characters around
// them skipped; an item in double quotes runs to its closing quote (a doubled quote
// stands for one, commas and blanks belong to it); any other item ends at the next
// comma or blank. Two commas in a row, or one at the end, give an empty item; an empty
// text gives none. Single quotes mean nothing here.
QStringList SplitCommaText(const QString& iText);

// A host script seen as a page function call: the name is everything before the first
// "(" (untrimmed; the whole script when there is none), the arguments are the comma
// text between that "(" and the last ")" (none when no ")" follows it).
struct TScriptCall {
    QString Name;
    QStringList Arguments;
};
TScriptCall SplitScriptCall(const QString& iScript);
