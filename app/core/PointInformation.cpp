/*
 * Resolves the address into the area rows of column 1, then parses the coordinate cells and writes
 * the amplification of that point.
 */
#include "PointInformation.h"

#include "MeshInfo.h"
#include "NumberText.h"

void FillPointInformation(TAreaCode& areaCode, const QString& address, IPointGrid& grid)
{
    areaCode.setAddress(address);
    grid.SetCell(1, PointRow::AreaName, areaCode.AreaName());
    grid.SetCell(1, PointRow::AreaCode, areaCode.AreaCode());
    grid.SetCell(1, PointRow::PrefName, areaCode.PrefName());
    grid.SetCell(1, PointRow::CityName, areaCode.CityName());
    const float latitude = TextToNumber<float>(grid.Cell(1, PointRow::Latitude));
    const float longitude = TextToNumber<float>(grid.Cell(1, PointRow::Longitude));
    // GetMeshInfo yields empty text outside its range and "error" when the request fails.
    grid.SetCell(1, PointRow::Amplification, GetMeshInfo(latitude, longitude, 3));
}
