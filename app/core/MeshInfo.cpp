#include "MeshInfo.h"

#include "ErrorLog.h"
#include "Exception.h"
#include "HttpsGet.h"
#include "NumberText.h"
#include "Utf8Lines.h"

#include <QStringView>

namespace {

QString Server()
{
    return ServiceServer("SONDRAVA_JSHIS_URL", QStringLiteral("https://www.j-shis.bosai.go.jp"));
}

// The service reads a decimal point, whatever separator the user's locale prefers.
QString Coordinate(float value)
{
    return NumberToText(double(value)).replace(DecimalSeparator(), u'.');
}

QString MeshInfoUrl(float latitude, float longitude, int version)
{
    return Server() + QStringLiteral("/map/api/sstrct/V") + QString::number(version)
        + QStringLiteral("/meshinfo.gml?position=") + Coordinate(longitude) + u','
        + Coordinate(latitude) + QStringLiteral("&epsg=4326");
}

// The answer is taken as plain text, not parsed as XML: the first opening and the first
// closing tag decide, wherever they stand.
QString ArvOf(const QString& text)
{
    constexpr QStringView Open = u"<jshis:ARV>";
    constexpr QStringView Close = u"</jshis:ARV>";
    const qsizetype open = text.indexOf(Open);
    const qsizetype close = text.indexOf(Close);
    if (open < 0 || close < 0)
        return QStringLiteral("error");
    const qsizetype start = open + Open.size();
    return close > start ? text.mid(start, close - start) : QString();
}

} // namespace

bool IsInMeshInfoRange(float latitude, float longitude, int version)
{
    // Written so that NaN fails every test.
    const double lat = latitude;
    const double lon = longitude;
    return lat >= 20 && lat <= 46 && lon >= 122 && lon <= 154 && version >= 1 && version <= 3;
}

QString AskMeshInfo(THttpsGet& client, float latitude, float longitude, int version)
{
    return ArvOf(DecodeUtf8Lines(client.Get(MeshInfoUrl(latitude, longitude, version))));
}

QString GetMeshInfo(float latitude, float longitude, int version, THttpsGet::TTimeouts timeouts)
{
    QString result;
    if (!IsInMeshInfoRange(latitude, longitude, version))
        return result;
    THttpsGet client({timeouts, qEnvironmentVariable("SONDRAVA_CA_FILE")});
    try {
        result = QStringLiteral("error");
        result = AskMeshInfo(client, latitude, longitude, version);
    } catch (const std::exception& failure) {
        WriteErrorLog(QStringLiteral("GetMeshInfo"), MessageOf(failure));
    }
    return result;
}
