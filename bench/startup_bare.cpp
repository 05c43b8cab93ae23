// The least program that shows the same bundled page: the yardstick for the window's start.
#include "app/MapPageScheme.h"
#include "app/WebEngineEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    PrepareWebEngineEnvironment();
    RegisterMapPageScheme();
    QApplication application(argc, argv);
    QWebEngineView view;
    InstallMapPageScheme(view.page()->profile());
    view.resize(400, 268);
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        std::printf("%lld %s\n", clock.elapsed(), ok ? "ok" : "failed");
        application.quit();
    });
    view.setUrl(MapPageUrl());
    view.show();
    return application.exec();
}
