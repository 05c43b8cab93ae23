/*
 * Asks the two services about one point and returns each result as a TPart: an error text and a
 * function that fills the answer later. The offline store, when given, is asked first. The reverse
 * geocoder's municipal code is looked up in the municipality table. J-SHIS is asked only inside
 * its range: first for the amplification, then, given a profile lookup, for the mesh profile, with
 * both fills chained onto one answer.
 */
#include "lookup/points/PointServices.h"

#include "core/area/ReverseGeocoder.h"
#include "core/jshis/MeshInfo.h"

std::function<void(TPointAnswer&)> FillMunicipality(const TMunicipalityArea& row)
{
    // The row is captured by reference, so the returned function must not run after the
    // municipality table is gone.
    return [&row](TPointAnswer& answer) {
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
        // A municipality found in the store is returned as it is, and the service is not asked.
        if (std::optional<TPart> stored = offline->Municipality(point))
            return std::move(*stored);
    }
    TPart part;
    const auto address = service.Ask(
        [&](THttpsGet& client) { return AskReverseGeocoder(client, point.Latitude, point.Longitude); }, part.Error);
    if (!address || !*address)
        return part; // failed, or at sea or abroad: no municipality, no area
    // The table is searched by municipal code and town together. A code it lacks is an error with
    // no fill, not an empty area.
    const TMunicipalityArea* row = municipalities.Find((*address)->MunicipalityCode, (*address)->Town);
    if (!row) {
        part.Error = service.Name()
            + QStringLiteral(": municipal code %1 is not in the table").arg((*address)->MunicipalityCode);
        return part;
    }
    part.Fill = FillMunicipality(*row);
    return part;
}

bool IsInJshisRange(const TPointLine& point)
{
    return IsInMeshInfoRange(float(point.Latitude), float(point.Longitude), 3);
}

TPart AskAmplification(TServiceClient& service, const TPointLine& point, TOfflineSources* offline)
{
    constexpr int Version = 3;
    TPart part;
    const float latitude = float(point.Latitude);
    const float longitude = float(point.Longitude);
    // A stored value is wrapped into the service's two-level shape, so the code below treats both
    // sources alike. Without one, the service is asked.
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
                    // Any other failure is rethrown out of the lambda to service.Ask.
                    throw;
                }
            },
            part.Error);
    QString amplification;
    if (value && *value) {
        // An answer whose text is the word "error" gives an error and leaves the value empty.
        if (**value == u"error")
            part.Error = service.Name() + QStringLiteral(": the answer holds no ground amplification factor");
        else
            amplification = **value;
    }
    // Fill is set even after a failure, so the answer's amplification is overwritten with an empty
    // text.
    part.Fill = [amplification](TPointAnswer& answer) { answer.Amplification = amplification; };
    return part;
}

std::function<void(TPointAnswer&)> AskProfile(TServiceClient& service, const TPointLine& point,
                                              TProfileLookup& profileLookup)
{
    QStringList errors;
    // The lookup runs now, not when the fill runs; the fill only copies the profile and its
    // reasons into the answer.
    TSiteProfile profile = profileLookup.Ask(
        [&](const QString& url, const TJshisCheck& check) { return service.Get(url, check); }, point.Latitude,
        point.Longitude, errors);
    return [profile = std::move(profile), errors = std::move(errors)](TPointAnswer& answer) {
        answer.Profile = profile;
        answer.ProfileErrors = errors;
    };
}

TPart AskMesh(TServiceClient& service, const TPointLine& point, TProfileLookup* profileLookup, TOfflineSources* offline)
{
    if (!IsInJshisRange(point))
        return {};
    TPart part = AskAmplification(service, point, offline);
    if (profileLookup) {
        // The profile is asked right after the amplification, even when that failed. The chained
        // fill writes both into the same answer, amplification first.
        part.Fill = [amplification = std::move(part.Fill),
                     profile = AskProfile(service, point, *profileLookup)](TPointAnswer& answer) {
            amplification(answer);
            profile(answer);
        };
    }
    return part;
}
