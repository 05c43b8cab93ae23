/*
 * Fills column 1 of a point grid from an address: the area and place names resolved by the area
 * code table, then an amplification looked up by the grid's latitude and longitude.
 */
#include "core/PointInformation.h"

#include "core/MeshInfo.h"
#include "core/NumberText.h"

void FillPointInformation(TAreaCode& areaCode, const QString& address, IPointGrid& grid,
                          const TMeshInfoSource& meshInfo)
{
    areaCode.setAddress(address);
    grid.SetCell(1, PointRow::AreaName, areaCode.AreaName());
    grid.SetCell(1, PointRow::AreaCode, areaCode.AreaCode());
    grid.SetCell(1, PointRow::PrefName, areaCode.PrefName());
    grid.SetCell(1, PointRow::CityName, areaCode.CityName());
    const float latitude = TextToNumber<float>(grid.Cell(1, PointRow::Latitude));
    const float longitude = TextToNumber<float>(grid.Cell(1, PointRow::Longitude));
    // A supplied source replaces GetMeshInfo; no value leaves the Amplification cell as it was.
    const std::optional<QString> amplification = meshInfo ? meshInfo(latitude, longitude)
                                                          : GetMeshInfo(latitude, longitude, 3);
    if (amplification)
        grid.SetCell(1, PointRow::Amplification, *amplification);
}
