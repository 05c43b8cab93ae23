#pragma once

#include <memory>

class QWebEngineProfile;

// The browser profile of the map: named, so that its HTTP cache lives on disk in the
// user's cache directory (QStandardPaths::CacheLocation) and tiles seen once come from
// there at the next start instead of from GSI again; capped in size. Nothing else is kept:
// no persistent cookies and no web storage, which the map page does not use.
std::unique_ptr<QWebEngineProfile> MakeMapBrowserProfile();

// The most the HTTP cache takes on disk.
constexpr int MapBrowserCacheBytes = 64 * 1024 * 1024;
