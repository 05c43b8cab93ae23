// The least program that shows the same bundled page: the yardstick for the window's start.
// With the argument "map-profile" the view uses the window's own browser profile (a disk
// cache and state files in the user's cache folder) instead of Qt's default one, which
// tells what that profile costs the start.
#include "app/MapBrowserProfile.h"
#include "app/MapPageScheme.h"
#include "app/WebEngineEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    PrepareWebEngineEnvironment();
    RegisterMapPageScheme();
    const bool mapProfile = argc > 1 && std::strcmp(argv[1], "map-profile") == 0;
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Sondrava"));
    std::unique_ptr<QWebEngineProfile> profile = mapProfile ? MakeMapBrowserProfile() : nullptr;
    {
        QWebEngineView view;
        if (profile)
            view.setPage(new QWebEnginePage(profile.get(), &view));
        InstallMapPageScheme(view.page()->profile());
        view.resize(400, 268);
        QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
            std::printf("%lld %s\n", clock.elapsed(), ok ? "ok" : "failed");
            application.quit();
        });
        view.setUrl(MapPageUrl());
        view.show();
        application.exec();
    }
    return 0;
}
