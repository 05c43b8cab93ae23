#pragma once

#include "core/base/Exception.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One value of a J-SHIS answer after its check: the text as the service wrote it, or,
// when it failed the check, no text and why. Both are empty when the service gave the
// attribute no value (null or ""). Problem never quotes the service's text.
struct TJshisValue {
    QString Text;
    QString Problem;

    bool operator==(const TJshisValue&) const = default;
};

// What the shallow-structure API says of a 250 m mesh.
struct TGroundProfile {
    TJshisValue Amplification;   // ARV: a decimal number above 0
    TJshisValue AverageVelocity; // AVS: AVS30 in m/s, a decimal number above 0
    TJshisValue LandformCode;    // JCODE: a whole number
    // JNAME: at most 64 characters (not UTF-16 units), none of them a control, format, tag or
    // lone surrogate character, and no "=", "+", "-" or "@" first, which a spreadsheet would
    // take for the start of a formula.
    TJshisValue LandformName;

    bool operator==(const TGroundProfile&) const = default;
};

// What the hazard API says of a 250 m mesh: the probabilities that the JMA intensity
// reaches 5-lower, 5-upper, 6-lower and 6-upper or more within 30 years, decimal numbers
// from 0 to 1.
struct THazardProfile {
    TJshisValue Intensity5Lower; // T30_I45_PS
    TJshisValue Intensity5Upper; // T30_I50_PS
    TJshisValue Intensity6Lower; // T30_I55_PS
    TJshisValue Intensity6Upper; // T30_I60_PS

    bool operator==(const THazardProfile&) const = default;
};

// A body that is no answer of the API about the asked mesh: not a FeatureCollection, a
// status other than Success, another mesh, no properties where a feature is.
class TJshisUnexpectedAnswer : public TException {
public:
    using TException::TException;
};

// The GeoJSON answers of the two APIs (meshinfo.geojson) about the 250 m mesh meshCode: a
// FeatureCollection, with "status" Success when it has one, whose first feature's properties
// hold the attributes; other attributes are ignored. Where the answer names its mesh
// (metaData.meshcode, the properties' MESHCODE or meshcode), it must be meshCode. An empty
// collection is no data for the mesh (nothing). Anything else throws TJshisUnexpectedAnswer;
// a leading byte order mark is allowed. Numbers may come as texts or as JSON numbers, in
// plain or exponent notation; they are given as the API documents them (plain decimals, the
// probabilities with six decimals). Each attribute is checked on its own, so that one bad
// value leaves the others usable.
std::optional<TGroundProfile> GroundProfileOf(const QByteArray& answer, const QString& meshCode);
std::optional<THazardProfile> HazardProfileOf(const QByteArray& answer, const QString& meshCode);

// Whether a profile has a value that failed its check.
bool HasProblem(const TGroundProfile& profile);
bool HasProblem(const THazardProfile& profile);
