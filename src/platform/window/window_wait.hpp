#pragma once
// What the window sleeps on: the X connection (polled by us, SDL's queues read empty first),
// SDL's own wait off X, and the hang-up that ends a wait from the SIGHUP handler.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/window/x11_errors.hpp"

namespace platform {

class WindowWait {
  public:
    static constexpr int kForever = -1;

    WindowWait() = default;
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;
    // Ends the hang-up's watch, before SDL it may wake is shut down.
    void Close();

    // The window whose connection the wait polls (off X: SDL's wait), and none again.
    void Attach(SDL_Window* window);
    void Detach();
    bool on_x() const { return x_fd_ >= 0; }

    // The next event, waiting up to ms for it (kForever: as long as it takes). False when
    // the time is up, a signal or a hang-up woke the wait, or SDL's own wait failed.
    bool NextEvent(SDL_Event& event, int ms);
    // Something spoke to X: events may wait in Xlib's queue, so the next wait looks there.
    void Spoke() { x_drained_ = false; }
    // A picture was handed to X and its answer read: the queue needs a look only if it holds
    // something SDL must read.
    void Presented() { x_drained_ = !x_queue_.HoldsNews(); }

    // The descriptor the SIGHUP handler writes to (the seam's HangupFd), and whether a
    // hang-up came since the last ask.
    int HangupFd();
    bool TakeHangup() { return hung_up_.exchange(false); }

  private:
    int x_fd_ = -1;                 // the X connection, whose events we wait for ourselves
    bool x_drained_ = false;        // X's queues read empty, and nothing said to X since
    X11Queue x_queue_;              // Xlib's queue of that connection
    std::atomic<int> wake_fd_{-1};  // written when a hang-up is to end that wait
    // SIGHUP: the handler writes to hangup_pipe_[1]; a thread waits on [0] and wakes the wait.
    int hangup_pipe_[2] = {-1, -1};
    std::thread hangup_watch_;
    std::atomic<bool> hung_up_{false};
};

}  // namespace platform
