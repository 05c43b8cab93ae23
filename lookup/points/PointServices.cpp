#include "lookup/points/PointServices.h"

#include "core/area/ReverseGeocoder.h"
#include "core/jshis/MeshInfo.h"

std::function<void(TPointAnswer&)> FillMunicipality(const TMunicipalityArea& row)
{
    return [row](TPointAnswer& answer) {
        answer.AreaName = row.AreaName;
        answer.AreaCode = row.AreaCode;
        answer.PrefName = row.PrefName;
        answer.CityName = row.CityName;
    };
}

TPart AskReverse(TServiceClient& service, const TPointLine& point, const TMunicipalityAreas& municipalities,
                 TOfflineSources* offline)
{
    if (offline) {
        if (std::optional<TPart> stored = offline->Municipality(point, municipalities))
            return std::move(*stored);
    }
    TPart part;
    const auto address = service.Ask(
        [&](THttpsGet& client) { return AskReverseGeocoder(client, point.Latitude, point.Longitude); }, part.Error);
    if (!address || !*address)
        return part; // failed, or at sea or abroad: no municipality, no area
    const TMunicipalityArea* row = municipalities.Find((*address)->MunicipalityCode, (*address)->Town);
    if (!row) {
        part.Error = service.Name()
            + QStringLiteral(": municipal code %1 is not in the table").arg((*address)->MunicipalityCode);
        return part;
    }
    part.Fill = FillMunicipality(*row);
    return part;
}

TPart AskMesh(TServiceClient& service, const TPointLine& point, TProfileLookup* profileLookup, TOfflineSources* offline)
{
    constexpr int Version = 3;
    TPart part;
    const float latitude = float(point.Latitude);
    const float longitude = float(point.Longitude);
    if (!IsInMeshInfoRange(latitude, longitude, Version))
        return part;
    const std::optional<QString> stored = offline ? offline->Amplification(point, part.Error) : std::nullopt;
    const auto value = stored
        ? std::optional<std::optional<QString>>(stored)
        : service.Ask(
            [&](THttpsGet& client) -> std::optional<QString> {
                try {
                    return AskMeshInfo(client, latitude, longitude, Version);
                } catch (const THttpsGet::TFailure& failure) {
                    if (failure.Status() == 404)
                        return std::nullopt; // the service has no data for the point: an answer, no failure
                    throw;
                }
            },
            part.Error);
    QString amplification;
    if (value && *value) {
        if (**value == u"error")
            part.Error = service.Name() + QStringLiteral(": the answer holds no ground amplification factor");
        else
            amplification = **value;
    }
    std::optional<TSiteProfile> profile;
    QStringList profileErrors;
    if (profileLookup) {
        profile = profileLookup->Ask(
            [&](const QString& url, const TJshisCheck& check) { return service.Get(url, check); }, point.Latitude,
            point.Longitude, profileErrors);
    }
    part.Fill = [amplification, profile, profileErrors](TPointAnswer& answer) {
        answer.Amplification = amplification;
        answer.Profile = profile;
        answer.ProfileErrors = profileErrors;
    };
    return part;
}
