#pragma once

#include "core/net/HttpsGet.h"

#include <QString>

#include <optional>

// What GSI's reverse geocoder (LonLatToAddress) says of a point on land: the 5-digit
// municipal code (the service drops a leading zero, "1101"; it is put back) and the town
// part of the address, empty when the service names none.
struct TReverseAddress {
    QString MunicipalityCode;
    QString Town;
};

// Asks the reverse geocoder about a point. Nothing for a point that lies in no
// municipality (at sea, abroad). A failed request throws THttpsGet::TFailure; an answer
// that is not the service's JSON throws TException.
//
// The server is https://mreversegeocoder.gsi.go.jp unless SONDRAVA_GSI_REVERSE_URL names
// another (scheme, host and port).
std::optional<TReverseAddress> AskReverseGeocoder(THttpsGet& client, double latitude, double longitude);

// The reverse geocoder's answer read as above; throws TException when it is not one.
std::optional<TReverseAddress> ReverseAddressOf(const QByteArray& answer);
