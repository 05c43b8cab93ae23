// Prints the milliseconds from process start to the map page's loadFinished in the real window.
#include "app/GoogleMapsUnit.h"
#include "app/MapPageScheme.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"

#include <QElapsedTimer>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    // The clock starts before the process and application are set up, so their cost counts in the
    // printed time.
    clock.start();
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TGoogleMapsForm form;
    auto* browser = form.findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    QObject::connect(browser, &QWebEngineView::loadFinished, [&](bool ok) {
        // Loads of any other address are ignored, so the printed time is that of the map page; its
        // first finish prints the time and quits.
        if (browser->url() != MapPageUrl())
            return;
        std::printf("%lld %s\n", clock.elapsed(), ok ? "ok" : "failed");
        application.quit();
    });
    form.show();
    return application.exec();
}
