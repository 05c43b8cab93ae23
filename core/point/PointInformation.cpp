/*
 * Fills a grid's area rows and amplification row for one point.
 */
#include "core/point/PointInformation.h"

#include "core/jshis/MeshInfo.h"
#include "core/text/NumberText.h"

namespace {

void WriteAreaRows(const TAreaCode& areaCode, IPointGrid& grid)
{
    grid.SetCell(1, PointRow::AreaName, areaCode.AreaName());
    grid.SetCell(1, PointRow::AreaCode, areaCode.AreaCode());
    grid.SetCell(1, PointRow::PrefName, areaCode.PrefName());
    grid.SetCell(1, PointRow::CityName, areaCode.CityName());
}

} // namespace

void FillPointInformation(TAreaCode& areaCode, const QString& address, IPointGrid& grid,
                          const TMeshInfoSource& meshInfo)
{
    // The address is given first, so the area rows are resolved before the coordinates are read.
    areaCode.setAddress(address);
    float latitude = 0;
    float longitude = 0;
    try {
        latitude = TextToNumber<float>(grid.Cell(1, PointRow::Latitude));
        longitude = TextToNumber<float>(grid.Cell(1, PointRow::Longitude));
    } catch (const TConvertError&) {
        // Even when a coordinate fails to parse, the area rows are written before the error passes
        // on.
        WriteAreaRows(areaCode, grid);
        throw;
    }
    const std::optional<QString> amplification = meshInfo ? meshInfo(latitude, longitude)
                                                          : GetMeshInfo(latitude, longitude, 3);
    // An empty answer leaves every row as it was.
    if (!amplification)
        return;
    // Written together, once the answer is there: the rows describe one point or none.
    WriteAreaRows(areaCode, grid);
    grid.SetCell(1, PointRow::Amplification, *amplification);
}
