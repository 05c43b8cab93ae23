// Shows that the browser tests' leak check still catches leaks and names where they come
// from: opens a browser window the way the window tests do (which loads the X server's
// OpenGL driver), loses one allocation in a library it opens and closes again, and one in
// its own code. The test passes when LeakSanitizer reports both with their functions.
#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void* volatile GPlanted = nullptr;

// Kept out of line so that the report's stack names it.
__attribute__((noinline)) void PlantLeak()
{
    GPlanted = std::malloc(4242);
    GPlanted = nullptr;
}

bool LeakInClosedModule()
{
    void* module = dlopen(SONDRAVA_LEAKY_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return false;
    auto* lose = reinterpret_cast<void (*)()>(dlsym(module, "LoseAllocation"));
    if (lose)
        lose();
    dlclose(module);
    return lose != nullptr;
}

bool ShowPage()
{
    QWebEngineView view;
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
    view.setHtml(QStringLiteral("<p>leak probe</p>"));
    view.resize(320, 200);
    view.show();
    QElapsedTimer waited;
    waited.start();
    while (!loaded && waited.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return loaded;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!ShowPage()) {
        std::fputs("leak probe: the page did not load within 30 s\n", stderr);
        return 1;
    }
    if (!LeakInClosedModule()) {
        std::fprintf(stderr, "leak probe: cannot use %s: %s\n", SONDRAVA_LEAKY_MODULE, dlerror());
        return 1;
    }
    PlantLeak();
    return 0;
}
