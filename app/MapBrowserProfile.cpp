#include "app/MapBrowserProfile.h"

#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

std::unique_ptr<QWebEngineProfile> MakeMapBrowserProfile()
{
    auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("map"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(MapBrowserCacheBytes);
    profile->setCachePath(cache + QStringLiteral("/browser"));
    // The engine still keeps a few files of its own for a named profile; they go beside the
    // cache, where whatever the program keeps may be deleted at any time, rather than among
    // the user's data.
    profile->setPersistentStoragePath(cache + QStringLiteral("/browser-state"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->settings()->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    return profile;
}
