#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The two J-SHIS mesh information APIs and the models they answer for. Both are keyed by
// the 250 m mesh; the model is part of the request's path.
enum class TJshisApi {
    ShallowStructure, // ground: amplification factor, AVS30, landform
    Hazard,           // probabilistic hazard: probabilities of exceedance
};

// The API's name in its URLs: "sstrct" or "pshm".
QString JshisApiName(TJshisApi api);

// One model of one API, as its path segments name it: "V4" (shallow structure) or
// "Y2024/AVR/TTL_MTTL" (hazard: version, case, earthquake code).
struct TJshisModel {
    TJshisApi Api;
    QString Path;

    bool operator==(const TJshisModel&) const = default;
};

// The 250 m mesh data of the 2020 national seismic hazard maps, and the 2024 hazard map's
// average case for all earthquakes (the edition the service answers for today).
TJshisModel DefaultGroundModel();
TJshisModel DefaultHazardModel();

// A model named as above, or nothing when the text is not one: "V" and a version number
// (V1 to V4 are published); "Y" and a year, "AVR" or "MAX", and an earthquake code of
// capitals, digits and "_". By pattern rather than a list, so that a model published
// later can be named (the service refuses one it does not know); the characters are few
// enough that the text is safe in a URL path and a file name.
std::optional<TJshisModel> GroundModelOf(QStringView text);
std::optional<TJshisModel> HazardModelOf(QStringView text);

// Where a request asks about: a point (longitude first, WGS 84) or a 250 m mesh code.
QString JshisPositionQuery(double latitude, double longitude);
QString JshisMeshCodeQuery(const QString& meshCode);

// The server asked: https://www.j-shis.bosai.go.jp unless SONDRAVA_JSHIS_URL names another
// (scheme, host and port).
QString JshisServer();

// The mesh information URL of a model in a format ("gml" or "geojson") for a query.
// The server is https://www.j-shis.bosai.go.jp unless SONDRAVA_JSHIS_URL names another
// (scheme, host and port).
QString JshisMeshInfoUrl(const TJshisModel& model, QStringView format, const QString& query);
