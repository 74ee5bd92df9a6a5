#pragma once
// X errors that are no fault of the window, kept from ending the program, and the end of the
// connection to the X server.
#include <SDL.h>

namespace platform {

// Installs, once and before SDL opens its X connections, an X error handler that lets a
// message sent to a window already destroyed pass and gives every other error to the handler
// it replaces. Does nothing where libX11 cannot be loaded.
void ForgiveSendsToGoneWindows();

// The X id of the window we show, while it is ours to destroy (0: none). A BadWindow naming
// it means another client destroyed it: that error is kept from ending the program and the
// window counts as gone from then on.
void WatchWindow(unsigned long window);
bool WatchedWindowGone();

// The X id of an SDL window (0 when it is not on X), and whether an SDL_SYSWMEVENT is the
// server's word that this window was destroyed.
unsigned long X11WindowOf(SDL_Window* window);
bool IsDestroyOf(const SDL_Event& event, unsigned long window);

// The file descriptor of the X connection an SDL window is on (-1 when it is not on X).
int X11ConnectionOf(SDL_Window* window);

// Whether a window manager runs on the window's display (true off X: a compositor always does).
bool X11HasWindowManager(SDL_Window* window);

// Xlib's queue of an SDL window's connection, looked at without reading the connection: after
// a request whose answer the window waited for, the events that came before the answer wait
// there, where a poll of the connection does not see them.
class X11Queue {
  public:
    X11Queue() = default;
    explicit X11Queue(SDL_Window* window);
    // Whether an event waits there that SDL has to read (true off X). The note of the user's
    // last action that SDL sets on the window at each key press does not count: nothing
    // waits on it, and it is read with whatever comes next.
    bool HoldsNews() const;

  private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    unsigned long user_time_ = 0;  // the note's atom
    int (*queued_)(void*, int) = nullptr;
    int (*peek_)(void*, void*) = nullptr;
};

// A square icon, RGBA, rows top down.
struct RgbaIcon {
    int size;
    const unsigned char* rgba;
};
// Hands X every size of the window's icon at once (SDL gives it one): the desktop takes the
// one it draws, rather than scaling a single size. Does nothing off X.
void X11SetIcons(SDL_Window* window, const RgbaIcon* icons, int count);

// Called, once, when the connection to the X server is lost (the server ended, or another
// client killed ours). It must not return: Xlib ends the program when it does.
void OnLostConnection(void (*handler)(void* context), void* context);

}  // namespace platform
