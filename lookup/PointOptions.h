#pragma once

#include "lookup/PointLookup.h"
#include "lookup/PointOutput.h"

#include <QStringList>

#include <optional>

// The options of the point and points commands and the arguments after them.
struct TPointOptions {
    TPointFormat Format;
    TLookupPolicy Policy;
    QStringList Positional;
};

// --format NAME, --timeout SECONDS, --retries N, --give-up-after N in any order, each at most once, then the
// positional arguments (a negative coordinate is no option: options begin with "--").
// Nothing on a bad command line.
std::optional<TPointOptions> ParsePointOptions(const QStringList& arguments, TPointFormat defaultFormat);
