#include "platform/hosts/x11_errors.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace platform {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler previous_handler = nullptr;

// SDL wakes its own event wait by a message to the window, sent on a second connection to the
// server. The server may take the window's destruction, sent on the first connection, before
// that message: the BadWindow then waits on the second connection until SDL closes it at exit,
// where Xlib's default handler would end the program with code 1 after a normal quit. A
// message to a window that is gone lost nothing.
int ForgiveGoneWindow(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

void ForgiveSendsToGoneWindows() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The library SDL loads by the same name: one handler for all its connections.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr) return;
    using SetHandler = ErrorHandler (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
        previous_handler = set(ForgiveGoneWindow);
}

}  // namespace platform
