#include "platform/window/x11_errors.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace platform {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);
ErrorHandler previous_handler = nullptr;

std::atomic<unsigned long> watched_window{0};
std::atomic<bool> watched_gone{false};
void (*lost_handler)(void*) = nullptr;
void* lost_context = nullptr;

// SDL wakes its own event wait by a message to the window, sent on a second connection to the
// server. The server may take the window's destruction, sent on the first connection, before
// that message: the BadWindow then waits on the second connection until SDL closes it at exit,
// where Xlib's default handler would end the program with code 1 after a normal quit. A
// message to a window that is gone lost nothing.
// Our own window can only be unknown to the server when another client destroyed it: SDL's
// requests on it then fail (BadWindow, or BadDrawable for a picture put on it, the shared
// memory extension's included), and the host ends the run as for a close.
int ForgiveGoneWindow(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    const unsigned long watched = watched_window.load();
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && watched != 0 &&
        error->resourceid == watched) {
        watched_gone = true;
        return 0;
    }
    return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

int LostConnection(Display*) {
    if (lost_handler != nullptr) lost_handler(lost_context);
    return 0;
}

void* X11() { return dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL); }

}  // namespace

void ForgiveSendsToGoneWindows() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The library SDL loads by the same name: one handler for all its connections.
    void* x11 = X11();
    if (x11 == nullptr) return;
    using SetHandler = ErrorHandler (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
        previous_handler = set(ForgiveGoneWindow);
}

void WatchWindow(unsigned long window) {
    watched_window = window;
    watched_gone = false;
}

bool WatchedWindowGone() { return watched_gone.load(); }

namespace {

// What SDL knows of the window's system: true when it is an X11 window.
bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
           info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

unsigned long X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return 0;
    return info.info.x11.window;
}

int X11ConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info) || info.info.x11.display == nullptr) return -1;
    return ConnectionNumber(info.info.x11.display);
}

bool X11HasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return true;
    // The library SDL loaded: the module does not link libX11 itself.
    void* x11 = X11();
    if (x11 == nullptr) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto get = reinterpret_cast<GetProperty>(dlsym(x11, "XGetWindowProperty"));
    auto free = reinterpret_cast<Free>(dlsym(x11, "XFree"));
    if (intern == nullptr || get == nullptr || free == nullptr) return true;
    Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions names its own window here.
    const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = get(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data);
    const bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) free(data);
    return found;
}

bool IsDestroyOf(const SDL_Event& event, unsigned long window) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return window != 0 && x.type == DestroyNotify && x.xdestroywindow.window == window;
}

X11Queue::X11Queue(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info) || info.info.x11.display == nullptr) return;
    void* x11 = X11();
    if (x11 == nullptr) return;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    queued_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XEventsQueued"));
    peek_ = reinterpret_cast<int (*)(void*, void*)>(dlsym(x11, "XPeekEvent"));
    if (intern == nullptr || queued_ == nullptr || peek_ == nullptr) {
        queued_ = nullptr;
        return;
    }
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    user_time_ = intern(info.info.x11.display, "_NET_WM_USER_TIME", False);
}

bool X11Queue::HoldsNews() const {
    if (queued_ == nullptr) return true;
    const int count = queued_(display_, QueuedAlready);
    if (count != 1) return count > 0;
    // With one event queued Xlib hands its copy over without reading.
    XEvent event{};
    peek_(display_, &event);
    return event.type != PropertyNotify || event.xproperty.window != window_ ||
           event.xproperty.atom != user_time_;
}

void X11SetIcons(SDL_Window* window, const RgbaIcon* icons, int count) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info) || info.info.x11.display == nullptr) return;
    void* x11 = X11();
    if (x11 == nullptr) return;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using ChangeProperty =
        int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto change = reinterpret_cast<ChangeProperty>(dlsym(x11, "XChangeProperty"));
    if (intern == nullptr || change == nullptr) return;
    // _NET_WM_ICON: for each size its width, its height, then its pixels as ARGB; format 32
    // is a long each to Xlib, whatever a long's width.
    std::vector<long> data;
    for (int i = 0; i < count; ++i) {
        const int size = icons[i].size;
        data.push_back(size);
        data.push_back(size);
        const unsigned char* rgba = icons[i].rgba;
        for (std::ptrdiff_t p = 0; p < std::ptrdiff_t{size} * size; ++p) {
            const unsigned char* pixel = rgba + 4 * p;
            data.push_back(static_cast<long>(static_cast<unsigned long>(pixel[3]) << 24 |
                                             static_cast<unsigned long>(pixel[0]) << 16 |
                                             static_cast<unsigned long>(pixel[1]) << 8 | pixel[2]));
        }
    }
    Display* display = info.info.x11.display;
    change(display, info.info.x11.window, intern(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
           PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
           static_cast<int>(data.size()));
}

void OnLostConnection(void (*handler)(void*), void* context) {
    lost_handler = handler;
    lost_context = context;
    void* x11 = X11();
    if (x11 == nullptr) return;
    using SetHandler = IoErrorHandler (*)(IoErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler")))
        set(handler != nullptr ? LostConnection : nullptr);
}

}  // namespace platform
