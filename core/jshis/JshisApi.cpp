/*
 * Builds the requests for the J-SHIS mesh information APIs. Each model's text is checked against
 * its API's pattern before it may name a path. A URL joins the server, the API's name, the model's
 * path, the format and a query.
 */
#include "core/jshis/JshisApi.h"

#include "core/net/HttpsGet.h"
#include "core/text/NumberText.h"

#include <QRegularExpression>

namespace {

// Both callers anchor their patterns, so the whole text must match. A match keeps the text
// unchanged as the model's path.
std::optional<TJshisModel> ModelOf(TJshisApi api, QStringView text, const QRegularExpression& pattern)
{
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return TJshisModel{api, text.toString()};
}

} // namespace

QString JshisApiName(TJshisApi api)
{
    // Every API other than ShallowStructure is named "pshm".
    return api == TJshisApi::ShallowStructure ? QStringLiteral("sstrct") : QStringLiteral("pshm");
}

TJshisModel DefaultGroundModel()
{
    return {TJshisApi::ShallowStructure, QStringLiteral("V4")};
}

TJshisModel DefaultHazardModel()
{
    return {TJshisApi::Hazard, QStringLiteral("Y2024/AVR/TTL_MTTL")};
}

std::optional<TJshisModel> GroundModelOf(QStringView text)
{
    // "V4" and "V12" match; "V0", "V100" and "v4" do not.
    static const QRegularExpression Pattern(QRegularExpression::anchoredPattern(u"V[1-9][0-9]?"));
    return ModelOf(TJshisApi::ShallowStructure, text, Pattern);
}

std::optional<TJshisModel> HazardModelOf(QStringView text)
{
    static const QRegularExpression Pattern(
        QRegularExpression::anchoredPattern(u"Y[0-9]{4}/(AVR|MAX)/[A-Z][A-Z0-9_]{0,31}"));
    return ModelOf(TJshisApi::Hazard, text, Pattern);
}

QString JshisPositionQuery(double latitude, double longitude)
{
    // Longitude comes before latitude, the reverse of the arguments' order.
    return QStringLiteral("position=") + NumberToText(longitude) + u',' + NumberToText(latitude)
        + QStringLiteral("&epsg=4326");
}

QString JshisMeshCodeQuery(const QString& meshCode)
{
    return QStringLiteral("meshcode=") + meshCode;
}

QString JshisServer()
{
    return ServiceServer("SONDRAVA_JSHIS_URL", QStringLiteral("https://www.j-shis.bosai.go.jp"));
}

QString JshisMeshInfoUrl(const TJshisModel& model, QStringView format, const QString& query)
{
    return JshisServer() + QStringLiteral("/map/api/") + JshisApiName(model.Api) + u'/' + model.Path
        + QStringLiteral("/meshinfo.") + format.toString() + u'?' + query;
}
