#pragma once

#include "core/area/AreaCode.h"
#include "core/point/PointGrid.h"

#include <QString>

#include <functional>
#include <optional>

// The information command's work on a grid, shared by the window and the headless tool:
// resolves the address into the area, area code, prefecture and municipality rows, reads
// the latitude and longitude cells as single-precision numbers and writes the J-SHIS ground
// amplification of that point into its row. A coordinate cell that is not a number ends
// the work with TConvertError: the four resolved rows are written by then, the
// amplification row keeps its text. The amplification comes from meshInfo (latitude,
// longitude), GetMeshInfo of API version 3 unless given; the five rows are written only
// once it is there, and when it gives nothing (the request was abandoned, or its answer
// belongs to a point the grid no longer holds) no row is written.
using TMeshInfoSource = std::function<std::optional<QString>(float latitude, float longitude)>;
void FillPointInformation(TAreaCode& areaCode, const QString& address, IPointGrid& grid,
                          const TMeshInfoSource& meshInfo = {});
