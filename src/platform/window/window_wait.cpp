#include "platform/window/window_wait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

namespace platform {
namespace {

std::int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

WindowWait::~WindowWait() { Close(); }

void WindowWait::Close() {
    if (hangup_watch_.joinable()) {
        ::close(hangup_pipe_[1]);  // the watch reads the end of the pipe and returns
        hangup_watch_.join();
        ::close(hangup_pipe_[0]);
        hangup_pipe_[0] = hangup_pipe_[1] = -1;
    }
    if (wake_fd_ >= 0) ::close(wake_fd_.exchange(-1));
}

void WindowWait::Attach(SDL_Window* window) {
    x_fd_ = X11ConnectionOf(window);
    x_queue_ = X11Queue(window);
    x_drained_ = false;
    if (x_fd_ >= 0 && wake_fd_ < 0) wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void WindowWait::Detach() {
    x_fd_ = -1;
    x_queue_ = X11Queue();
}

// The next event, waiting up to ms for it (kForever: as long as it takes). On X the wait is
// our own poll of the connection: SDL's wait sends the window a message on a second connection
// for every event it queues while waiting (a key's press and its release, each), reads it back
// and looks at the queue some five times more, all to wake a thread that is already awake.
// Xlib's and SDL's queues are read empty before each sleep, so nothing waits unseen: any
// call to X since the last look may have read events into Xlib's queue while it waited for
// an answer, where a poll of the connection no longer sees them. Each look costs reads that
// find nothing, so it is spared only while nothing since has talked to X (x_drained_).
bool WindowWait::NextEvent(SDL_Event& event, int ms) {
    if (x_fd_ < 0) {
        if (ms == kForever) return SDL_WaitEvent(&event) != 0;
        return SDL_WaitEventTimeout(&event, ms) != 0;
    }
    const std::int64_t deadline_us = ms == kForever ? 0 : NowUs() + std::int64_t{ms} * 1000;
    // Once a look found SDL's queue empty, a wake of the poll below goes straight to the pump:
    // nothing of ours has run SDL since.
    bool queue_empty = false;
    for (;;) {
        // What SDL queued itself since (a window event of a call of ours) comes first.
        if (!queue_empty &&
            SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            return true;
        if (!x_drained_) {
            SDL_PumpEvents();
            x_drained_ = true;
            if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
                return true;
        }
        queue_empty = true;
        int timeout = -1;
        if (ms != kForever) {
            const std::int64_t left = deadline_us - NowUs();
            if (left <= 0) return false;
            timeout = static_cast<int>(std::min<std::int64_t>((left + 999) / 1000, 1 << 30));
        }
        std::array<pollfd, 2> fds{{{x_fd_, POLLIN, 0}, {wake_fd_.load(), POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds[1].fd >= 0 ? 2 : 1, timeout);
        if (ready == 0) return false;  // the time is up and nothing came: no look needed
        x_drained_ = false;
        if (ready < 0) return false;  // a signal: the caller looks at its flag
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(fds[1].fd, &count, sizeof count);
            return false;  // the caller looks at the flag that woke it
        }
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            SDL_PumpEvents();  // Xlib finds the connection lost and calls its handler
            if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
                return true;
            return false;
        }
    }
}

int WindowWait::HangupFd() {
    if (hangup_watch_.joinable()) return hangup_pipe_[1];
    if (::pipe2(hangup_pipe_, O_CLOEXEC) != 0) return -1;
    hangup_watch_ = std::thread([this] {
        char byte = 0;
        for (;;) {
            const ssize_t n = ::read(hangup_pipe_[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) return;
            if (n < 0) continue;
            hung_up_ = true;
            // Wakes the event wait; before the window opens the flag waits for the next look.
            if (const int wake = wake_fd_.load(); wake >= 0) {
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
            }
            if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
                SDL_Event wake{};
                wake.type = SDL_USEREVENT;
                SDL_PushEvent(&wake);
            }
        }
    });
    return hangup_pipe_[1];
}

}  // namespace platform
