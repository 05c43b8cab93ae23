#pragma once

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
    TJshisValue LandformName;    // JNAME: a text without control characters, at most 64 characters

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

// The GeoJSON answers of the two APIs (meshinfo.geojson): a FeatureCollection whose first
// feature's properties hold the attributes as strings; other attributes are ignored. An
// empty FeatureCollection is no data for the mesh (nothing). A body that is not such a
// collection throws TException; a leading byte order mark is allowed. Each attribute is
// checked on its own, so that one bad value leaves the others usable.
std::optional<TGroundProfile> GroundProfileOf(const QByteArray& answer);
std::optional<THazardProfile> HazardProfileOf(const QByteArray& answer);

// Whether a profile has a value that failed its check.
bool HasProblem(const TGroundProfile& profile);
bool HasProblem(const THazardProfile& profile);
