/*
 * Builds the LonLatToAddress query for a point and turns the JSON answer into a padded municipal
 * code and a town. AskReverseGeocoder only fetches through the client and passes the body on, so a
 * failure from Get propagates and every format check lives in ReverseAddressOf.
 */
#include "core/area/ReverseGeocoder.h"

#include "core/base/Exception.h"
#include "core/text/NumberText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString ReverseGeocoderUrl(double latitude, double longitude)
{
    return ServiceServer("SONDRAVA_GSI_REVERSE_URL", QStringLiteral("https://mreversegeocoder.gsi.go.jp"))
        + QStringLiteral("/reverse-geocoder/LonLatToAddress?lat=") + NumberToText(latitude) + QStringLiteral("&lon=")
        + NumberToText(longitude);
}

TException Unexpected(const QString& what)
{
    return TException(QStringLiteral("unexpected answer of the reverse geocoder: %1").arg(what));
}

} // namespace

std::optional<TReverseAddress> ReverseAddressOf(const QByteArray& answer)
{
    // The service writes "－" for a point whose municipality has no town names.
    constexpr QStringView NoTown = u"－";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (!document.isObject())
        throw Unexpected(error.error != QJsonParseError::NoError ? error.errorString()
                                                                 : QStringLiteral("not an object"));
    const QJsonValue results = document.object().value(QLatin1String("results"));
    // An object without results stands for a point in no municipality.
    if (results.isUndefined())
        return std::nullopt;
    if (!results.isObject())
        throw Unexpected(QStringLiteral("results is not an object"));
    const QJsonValue code = results.toObject().value(QLatin1String("muniCd"));
    static const QRegularExpression Digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString codeText = code.toString().trimmed();
    // toString gives an empty text for a non-string, which the pattern refuses anyway; the trimmed
    // code must have one to five digits.
    if (!code.isString() || !Digits.match(codeText).hasMatch())
        throw Unexpected(QStringLiteral("muniCd is not a municipal code"));
    // A missing or non-text lv01Nm reads as an empty town, not as a failure.
    QString town = results.toObject().value(QLatin1String("lv01Nm")).toString().trimmed();
    if (town == NoTown)
        town.clear();
    // Padding restores a dropped leading zero, so "1101" becomes "01101".
    return TReverseAddress{codeText.rightJustified(5, u'0'), town};
}

std::optional<TReverseAddress> AskReverseGeocoder(THttpsGet& client, double latitude, double longitude)
{
    return ReverseAddressOf(client.Get(ReverseGeocoderUrl(latitude, longitude)));
}
