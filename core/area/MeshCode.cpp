#include "core/area/MeshCode.h"

#include <cmath>

namespace {

// A quarter mesh is 7.5" of latitude (1/480 degree) by 11.25" of longitude (1/320 degree);
// every coarser mesh is a whole number of them, so the code follows from the two counts of
// quarter meshes from the equator and from the meridian 0 by integer arithmetic alone.
constexpr int QuartersPerLatitudeDegree = 480;
constexpr int QuartersPerLongitudeDegree = 320;
constexpr int QuartersPerFirstMesh = 320; // both ways: 40' of latitude, 1 degree of longitude
constexpr int QuartersPerSecondMesh = QuartersPerFirstMesh / 8;
constexpr int QuartersPerThirdMesh = QuartersPerSecondMesh / 10;

// How many quarter meshes lie wholly south (west) of the coordinate. Most edges (such as
// 20.0125 = 9606/480) have no exact binary value, and the double nearest to one may lie a
// hair to either side: a count within 1e-10 of a whole number is taken as on that edge.
// A coordinate written with up to 12 decimals is either on an edge or at least 1.6e-10
// quarters from every one (480 and 10^12 share the factor 160), while the double and the
// product err by less than 1e-11; so it lands in the mesh of the decimal number written.
std::optional<long long> QuartersBelow(double degrees, int quartersPerDegree)
{
    const double quarters = degrees * quartersPerDegree;
    if (!(std::abs(quarters) < 1e15)) // NaN, infinite, or beyond any mesh (and any integer count)
        return std::nullopt;
    const double nearest = std::round(quarters);
    return static_cast<long long>(std::abs(quarters - nearest) <= 1e-10 ? nearest : std::floor(quarters));
}

// The half and quarter digits: 1 south-west, 2 south-east, 3 north-west, 4 north-east.
char SubdivisionDigit(bool north, bool east)
{
    return char('1' + (north ? 2 : 0) + (east ? 1 : 0));
}

} // namespace

std::optional<std::int64_t> QuarterMeshNumber(double latitude, double longitude)
{
    const std::optional<long long> south = QuartersBelow(latitude, QuartersPerLatitudeDegree);
    const std::optional<long long> west = QuartersBelow(longitude, QuartersPerLongitudeDegree);
    if (!south || !west || *south < 0 || *south >= 100LL * QuartersPerFirstMesh
        || *west < 100LL * QuartersPerLongitudeDegree || !(longitude <= 180))
        return std::nullopt;
    const long long firstLatitude = *south / QuartersPerFirstMesh;
    const long long firstLongitude = *west / QuartersPerFirstMesh - 100;
    const int inFirstSouth = int(*south % QuartersPerFirstMesh);
    const int inFirstWest = int(*west % QuartersPerFirstMesh);
    const int inSecondSouth = inFirstSouth % QuartersPerSecondMesh;
    const int inSecondWest = inFirstWest % QuartersPerSecondMesh;
    const int inThirdSouth = inSecondSouth % QuartersPerThirdMesh;
    const int inThirdWest = inSecondWest % QuartersPerThirdMesh;
    std::int64_t code = firstLatitude * 100 + firstLongitude;
    for (const int digit : {inFirstSouth / QuartersPerSecondMesh, inFirstWest / QuartersPerSecondMesh,
                            inSecondSouth / QuartersPerThirdMesh, inSecondWest / QuartersPerThirdMesh,
                            SubdivisionDigit(inThirdSouth >= 2, inThirdWest >= 2) - '0',
                            SubdivisionDigit(inThirdSouth % 2 == 1, inThirdWest % 2 == 1) - '0'})
        code = code * 10 + digit;
    return code;
}

QString QuarterMeshText(std::int64_t code)
{
    constexpr int Digits = 10;
    QString text(Digits, u'0');
    for (int i = Digits - 1; i >= 0 && code > 0; --i, code /= 10)
        text[i] = QChar(u'0' + int(code % 10));
    return text;
}

std::optional<QString> QuarterMeshCode(double latitude, double longitude)
{
    const std::optional<std::int64_t> code = QuarterMeshNumber(latitude, longitude);
    if (!code)
        return std::nullopt;
    return QuarterMeshText(*code);
}
