// Acts on a top-level X window the way a window manager and a user would, for tests that
// drive a real program under Xvfb (no window manager there):
//   x11_window find PID TIMEOUT_MS   prints the id of the viewable window of that process
//   x11_window close WINDOW          sends WM_DELETE_WINDOW, as a title bar's close button does
//   x11_window click WINDOW X Y      clicks the first button at X,Y inside the window
//   x11_window type WINDOW TEXT      types the letters and digits of TEXT, then Return if it ends with "\n"
// Exits with 0 on success, 1 on failure, 2 on a bad command line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Windows come and go while they are looked at: an error about one that is gone is no failure.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

long ProcessOf(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && count == 1 && format == 32)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

bool IsShown(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable
        && attributes.width > 100;
}

Window FindWindow(Display* display, long pid)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        if (ProcessOf(display, children[i]) == pid && IsShown(display, children[i]))
            found = children[i];
    if (children)
        XFree(children);
    return found;
}

int Find(Display* display, long pid, long timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (const Window window = FindWindow(display, pid)) {
            std::printf("%lu\n", window);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 1;
}

int Close(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return sent ? 0 : 1;
}

int Click(Display* display, Window window, int x, int y)
{
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child))
        return 1;
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return 0;
}

int Type(Display* display, const std::string& text)
{
    for (const char c : text) {
        const char name[2] = {c, 0};
        const KeySym symbol = c == '\n' ? XK_Return : XStringToKeysym(name);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (symbol == NoSymbol || code == 0)
            return 1;
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    XSync(display, False);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string command = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    XSetErrorHandler(&IgnoreError);
    int result = 2;
    if (command == "find" && argc == 4)
        result = Find(display, std::atol(argv[2]), std::atol(argv[3]));
    else if (command == "close" && argc == 3)
        result = Close(display, Window(std::strtoul(argv[2], nullptr, 10)));
    else if (command == "click" && argc == 5)
        result = Click(display, Window(std::strtoul(argv[2], nullptr, 10)), std::atoi(argv[3]), std::atoi(argv[4]));
    else if (command == "type" && argc == 4)
        result = Type(display, argv[3]);
    XCloseDisplay(display);
    return result;
}
