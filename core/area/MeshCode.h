#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The 10-digit code of the 250 m mesh (JIS X 0410 quarter grid square) that holds a point
// in WGS 84 degrees: the 1st mesh (40' of latitude by 1 degree of longitude; two digits of
// latitude x 1.5 and two of longitude - 100), the 2nd (8 x 8 in it), the 3rd (10 x 10 in
// that), then a half and a quarter of it, each numbered 1 south-west, 2 south-east,
// 3 north-west, 4 north-east. A point on an edge belongs to the mesh north or east of it.
// Nothing for NaN or a point outside latitude [0, 66 2/3) and longitude [100, 180].
std::optional<QString> QuarterMeshCode(double latitude, double longitude);

// The same code as a number (5339452341 for "5339452341"), for lookups by code that need no
// text; the text is this number in ten digits.
std::optional<std::int64_t> QuarterMeshNumber(double latitude, double longitude);

// The ten digits of a mesh code given as a number.
QString QuarterMeshText(std::int64_t code);
