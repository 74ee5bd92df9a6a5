// A window host is open under X when an X error arrives on a connection of the program.
// Usage: window_x11_errors_check send|map|gone [FOLDER]
//   send: a message sent to a window that is gone, the error SDL's own wake-up can meet at
//         exit; the program goes on and ends with code 0.
//   map:  mapping a window that is gone, a real fault; Xlib's handler still ends the program.
//   gone: another client destroys the host's window, and the host then puts a picture on it
//         (the shared memory extension's PutImage): the run ends as for a close, with the
//         GIF and the screenshot written into FOLDER; prints the code it ended with.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pc/program_end.hpp"
#include "platform/window/window_sdl.hpp"

// After the host's headers: Xlib's macros (KeyPress) would rename their names.
#include <X11/Xlib.h>

namespace {

// The host's window, found by its name from a connection of our own.
Window HostWindow(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, "hypercube") == 0) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

int Gone(const std::string& folder) {
    platform::WindowSettings settings;
    settings.gif = folder + "/a.gif";
    settings.screenshot = folder + "/a.png";
    platform::WindowHost host{settings};
    if (const std::string error = host.OpenScreen(640, 200); !error.empty()) {
        std::fprintf(stderr, "window_x11_errors_check: %s\n", error.c_str());
        return 2;
    }
    platform::Screen screen;
    screen.Reset(640, 200);
    host.Show(screen, platform::ShowReason::kWaiting);
    Display* display = XOpenDisplay(nullptr);
    const Window window = display != nullptr ? HostWindow(display) : 0;
    if (window == 0) return 2;
    XDestroyWindow(display, window);
    XSync(display, False);
    int code = -1;
    try {
        // Nothing of the host has looked at X since: the picture is put on a window that is gone.
        screen.bits.assign(screen.bits.size(), 0x55);
        ++screen.version;
        host.Show(screen, platform::ShowReason::kWaiting);
        host.Wait(10);
    } catch (const platform::ProgramEnd& end) {
        code = end.code;
    }
    const std::string errors = host.Finish(code, screen);
    if (!errors.empty()) std::fprintf(stderr, "%s\n", errors.c_str());
    XCloseDisplay(display);
    std::printf("ended %d\n", code);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "gone") == 0) return Gone(argv[2]);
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
