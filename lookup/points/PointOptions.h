#pragma once

#include "core/text/InputLineText.h"
#include "lookup/points/PointLookup.h"
#include "lookup/points/PointOutput.h"

#include <QStringList>

#include <optional>

// The options of the point and points commands and the arguments after them.
struct TPointOptions {
    TPointFormat Format;
    TServicePolicy Policy;
    std::optional<TProfileRequest> Profile;      // with --profile
    std::optional<TInputEncoding> InputEncoding; // with --input-encoding
    bool ByteOrderMark = false;                  // with --bom
    QStringList Positional;
};

// --format NAME, --timeout SECONDS, --retries N, --give-up-after N, --input-encoding NAME, --bom,
// --profile, and with --profile also
// --ground-model MODEL, --hazard-model MODEL, --no-cache, in any order, each at most once, then the
// positional arguments (a negative coordinate is no option: options begin with "--"). The copy
// line has no room for a profile: with --profile a command whose default is the copy line
// writes JSON, and --format line is refused. Nothing on a bad command line.
std::optional<TPointOptions> ParsePointOptions(const QStringList& arguments, TPointFormat defaultFormat);
