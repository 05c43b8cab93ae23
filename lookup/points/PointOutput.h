#pragma once

#include "lookup/points/PointLookup.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// How point answers are written: the window's copy line, or the fields one by one as CSV,
// TSV (both with a header line) or JSON (one object per line).
enum class TPointFormat { CopyLine, Csv, Tsv, Json };

// The format of that name ("line", "csv", "tsv", "json"), or none.
std::optional<TPointFormat> PointFormatNamed(QStringView name);

// The line before the first answer; empty when the format has none. With the profile,
// its columns stand before the error column, which stays the last.
QString PointHeaderLine(TPointFormat format, bool withProfile);

// The answer's errors as standard error and the error column show them, in the answer's
// order: each made safe by LogMessageText, since most carry text from outside.
QStringList WrittenErrors(const TPointAnswer& answer);

// One answer as one line (no line end). Numbers as the window writes them, J-SHIS's values
// as the service wrote them. The copy line has no profile.
QString PointAnswerLine(const TPointAnswer& answer, TPointFormat format, bool withProfile);
