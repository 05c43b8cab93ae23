// map_start PORT: one start of the window whose GSI requests go to the stand-in on
// 127.0.0.1:PORT (tests/fixtures/fake_gsi.py), until the map shows every tile it asked for.
// Prints the times from the process's start, in milliseconds:
//   first-tile-ms N   the first tile was loaded into the map
//   all-tiles-ms N    every tile of the view was
//   tiles N           how many tiles the view has
// Exit 0 then, 1 when the tiles were not all there within 60 s.
#include "GsiRedirect.h"
#include "app/GoogleMapsUnit.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

namespace {

// The map's tile images and those of them that Leaflet has seen loaded.
const QString TileCounts = QStringLiteral("[document.querySelectorAll('img.leaflet-tile').length,"
                                          " document.querySelectorAll('img.leaflet-tile-loaded').length]");

constexpr int PollMilliseconds = 10;
constexpr int LongestWaitMilliseconds = 60000;

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    QWebEngineProfile* profile = TSondravaApplication::MapBrowserProfile();
    auto* redirect = new TGsiRedirect(profile);
    redirect->SetPort(quint16(application.arguments().value(1).toUInt()));
    profile->setUrlRequestInterceptor(redirect);

    TGoogleMapsForm form;
    GoogleMapsForm = &form;
    auto* view = form.findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    qint64 firstTile = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (sinceStart.elapsed() > LongestWaitMilliseconds)
            QCoreApplication::exit(1);
        view->page()->runJavaScript(TileCounts, [&](const QVariant& result) {
            const QVariantList counts = result.toList();
            const int tiles = counts.value(0).toInt();
            const int loaded = counts.value(1).toInt();
            if (loaded > 0 && firstTile < 0)
                firstTile = sinceStart.elapsed();
            if (tiles > 0 && loaded == tiles && poll.isActive()) {
                poll.stop();
                std::printf("first-tile-ms %lld\nall-tiles-ms %lld\ntiles %d\n", static_cast<long long>(firstTile),
                            static_cast<long long>(sinceStart.elapsed()), tiles);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
        });
    });
    poll.start(PollMilliseconds);
    form.show();
    const int result = application.exec();
    GoogleMapsForm = nullptr;
    return result;
}
