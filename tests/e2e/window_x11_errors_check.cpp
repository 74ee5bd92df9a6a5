// A window host is open under X when an X error arrives on a connection of the program.
// Usage: window_x11_errors_check send|map
//   send: a message sent to a window that is gone, the error SDL's own wake-up can meet at
//         exit; the program goes on and ends with code 0.
//   map:  mapping a window that is gone, a real fault; Xlib's handler still ends the program.
#include <cstdio>
#include <cstring>

#include "platform/window/window_sdl.hpp"

// After the host's headers: Xlib's macros (KeyPress) would rename their names.
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    const bool send = argc == 2 && std::strcmp(argv[1], "send") == 0;
    if (!send && (argc != 2 || std::strcmp(argv[1], "map") != 0)) {
        std::fprintf(stderr, "usage: window_x11_errors_check send|map\n");
        return 2;
    }
    Display* display = nullptr;
    {
        platform::WindowHost host{platform::WindowSettings{}};
        if (const std::string error = host.OpenScreen(640, 200); !error.empty()) {
            std::fprintf(stderr, "window_x11_errors_check: %s\n", error.c_str());
            return 2;
        }
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return 2;
        const Window gone =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(display, gone);
        if (send) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = gone;
            event.xclient.format = 8;
            XSendEvent(display, gone, False, NoEventMask, &event);
        } else {
            XMapWindow(display, gone);
        }
        XFlush(display);
    }
    // Closed after the host has shut SDL down, which puts back the handler it found; closing
    // waits for the server's answer, so the error is handled here, as on SDL's own second
    // connection at exit.
    XCloseDisplay(display);
    return 0;
}
