#pragma once

#include "AreaCode.h"
#include "PointGrid.h"

#include <QString>

// The information command's work on a grid, shared by the window and the headless tool:
// resolves the address into the area, area code, prefecture and municipality rows, reads
// the latitude and longitude cells as single-precision numbers and writes the J-SHIS ground
// amplification of that point into its row. A coordinate cell that is not a number ends
// the work with TConvertError: the four resolved rows are written by then, the
// amplification row keeps its text.
void FillPointInformation(TAreaCode& areaCode, const QString& address, IPointGrid& grid);
