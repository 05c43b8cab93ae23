#pragma once

#include "core/net/HttpsGet.h"

#include <QString>

// The J-SHIS ground amplification factor (the text of the first jshis:ARV element) of a
// point, asked of the mesh information API of the given version. Gives the empty text
// without a request for latitude outside [20, 46], longitude outside [122, 154], NaN or
// version outside [1, 3], and for an empty element; gives "error" when the request fails,
// the answer closes the element before it opens it or its text is no plain decimal above 0
// (each logged as "GetMeshInfo"), or when the answer lacks the element. Blocks until the request ends.
//
// The server is https://www.j-shis.bosai.go.jp unless SONDRAVA_JSHIS_URL names another
// (scheme, host and port); SONDRAVA_CA_FILE names PEM certificates trusted besides the
// system's. The time-outs are only shortened by tests.
QString GetMeshInfo(float latitude, float longitude, int version, THttpsGet::TTimeouts timeouts = {});

// GetMeshInfo in two steps, for a request whose failure is logged later or never (when
// it was abandoned): the result, and the message that GetMeshInfo logs (empty for none).
struct TMeshInfo {
    QString Result;
    QString Failure;
};
TMeshInfo FetchMeshInfo(float latitude, float longitude, int version, THttpsGet::TTimeouts timeouts = {});
void LogMeshInfoFailure(const TMeshInfo& info);

// Whether GetMeshInfo asks the service about the point at all.
bool IsInMeshInfoRange(float latitude, float longitude, int version);

// One request of GetMeshInfo without its range test and its guard: the element's text
// ("error" when the answer lacks it). A failed request throws THttpsGet::TFailure, a text
// that must not reach the grid TException.
QString AskMeshInfo(THttpsGet& client, float latitude, float longitude, int version);
