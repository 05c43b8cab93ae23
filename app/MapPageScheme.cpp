/*
 * Registers a host-syntax secure scheme and serves the page's files from the resource tree under
 * ":/site". RegisterMapPageScheme must precede the application object. InstallMapPageScheme gives
 * a profile one handler, parented to the profile. Each request maps its decoded path onto the
 * resource tree.
 */
#include "app/MapPageScheme.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {
const QByteArray SchemeName = QByteArrayLiteral("sondrava");
const QString ResourceRoot = QStringLiteral(":/site");
} // namespace

void RegisterMapPageScheme()
{
    QWebEngineUrlScheme scheme(SchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so that the page may load the https tiles and services without mixed content;
    // CORS-enabled, so that its own scripts and styles load as from any web origin.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallMapPageScheme(QWebEngineProfile* profile)
{
    if (!profile->urlSchemeHandler(SchemeName))
        profile->installUrlSchemeHandler(SchemeName, new TMapPageSchemeHandler(profile));
}

QUrl MapPageUrl(const QString& layer, const QString& point)
{
    // The path "/velmora/GoogleMaps.html" is read from ":/site/velmora/GoogleMaps.html".
    QUrl url(QStringLiteral("sondrava://app/velmora/GoogleMaps.html"));
    QUrlQuery query;
    if (!layer.isEmpty())
        query.addQueryItem(QStringLiteral("layer"), layer);
    if (!point.isEmpty())
        query.addQueryItem(QStringLiteral("point"), point);
    // With neither item given, the URL gets no empty query.
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

void TMapPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QString path = job->requestUrl().path(QUrl::FullyDecoded);
    // Only GET is served, and a decoded path containing ".." is refused, so no request climbs out
    // of the resource root.
    if (job->requestMethod() != "GET" || path.contains(QStringLiteral(".."))) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Parented to the job, the file goes with it, even when opening fails.
    auto* file = new QFile(ResourceRoot + path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The type comes from the extension alone; the content is never inspected.
    const QByteArray mimeType = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
    job->reply(mimeType, file);
}
