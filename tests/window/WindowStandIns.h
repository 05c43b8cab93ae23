#pragma once

class QString;
class TFakeGsi;
class TFakeJshis;

// Starts the stand-ins of GSI (tiles, search, reverse geocoder) and J-SHIS, points the J-SHIS
// client at its stand-in, sends the map browser's requests for GSI to GSI's stand-in and makes
// the working directory (where the error log goes) the test's own. Call it before any page
// exists: an interceptor set on a profile in use makes the engine drop the handler of the
// page-call scheme, and the first call replaces the page. False when a stand-in did not start.
bool StartWindowStandIns(TFakeGsi& gsi, TFakeJshis& jshis, const QString& workingDirectory);
