// A key that reaches the window while it waits for an answer of the X server's (handing X
// its picture waits for one) is read into Xlib's queue then, not left on the connection: the
// window's wait must find it there, with no further event to wake it.
// Usage: window_wait_check   (under an X server; exit 0 when the key came)
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/window/window_sdl.hpp"

// After the host's headers: Xlib's macros (KeyPress) would rename their names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

Window Named(Display* display, Window parent, const char* name) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
            if (std::strcmp(title, name) == 0) found = children[i];
            XFree(title);
        }
        if (found == 0) found = Named(display, children[i], name);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Each turn a picture of its own, newer than the one before.
platform::Screen Picture(int turn) {
    platform::Screen s;
    s.Reset(640, 200);
    for (int x = 10; x < 300; ++x) s.Put(x, (x / 3 + turn) % 200, 1);
    s.version += 1 + turn;
    return s;
}

}  // namespace

int main() {
    // A wait that never ends is the fault: the default action of SIGALRM ends the check.
    alarm(60);
    platform::WindowHost host{platform::WindowSettings{}};
    if (const std::string error = host.OpenScreen(640, 200); !error.empty()) {
        std::fprintf(stderr, "window_wait_check: %s\n", error.c_str());
        return 2;
    }
    const platform::Screen first = Picture(0), second = Picture(1);
    host.Show(first, platform::ShowReason::kWaiting);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    const Window window = Named(display, DefaultRootWindow(display), "hypercube");
    if (window == 0) {
        std::fprintf(stderr, "window_wait_check: no window named hypercube\n");
        return 2;
    }
    // The window's own start (mapping, exposure, focus) is read and done with first, and the
    // pointer has hidden (2 s at rest): no timer ends the wait below.
    for (int i = 0; i < 60; ++i) host.KeyReady();
    // Delivered before the picture's request below, so the host reads it while it waits for
    // that request's answer.
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, XK_F1);
    XSendEvent(display, window, True, KeyPressMask, &event);
    XSync(display, False);
    host.Show(second, platform::ShowReason::kWaiting);
    const auto key = host.WaitKey();
    if (!key || key->character != 0 || key->scan != 59) {
        std::fprintf(stderr, "window_wait_check: not F1 (0, 59) but %d, %d\n",
                     key ? key->character : -1, key ? key->scan : -1);
        return 1;
    }
    std::printf("window_wait_check: F1 came\n");
    host.Finish(0, second);
    XCloseDisplay(display);
    return 0;
}
