#pragma once
// The window's pixels on Wayland, in shared memory handed to the compositor. SDL has no window
// surface of its own there and would make one from a GL texture: without a GPU, a software GL
// renderer with a thread for each core and a hundred megabytes, for a picture that is a copy.
#include <SDL.h>

#include <memory>
#include <vector>

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace platform {

// Whether the Wayland display SDL would open offers a seat (keyboard and pointer). SDL 2.26
// dereferences the seat it did not find and crashes in its video start on a desktop with none
// (weston's headless output); true when the display cannot be reached, for SDL to say so.
bool WaylandHasSeat();

class WaylandBuffers {
  public:
    // None off Wayland, or when the compositor offers no shared memory.
    static std::unique_ptr<WaylandBuffers> For(SDL_Window* window);
    ~WaylandBuffers();
    WaylandBuffers(const WaylandBuffers&) = delete;
    WaylandBuffers& operator=(const WaylandBuffers&) = delete;

    // The pixels to paint, XRGB, at the window's size in pixels (its size in the desktop's
    // units times the output's scale); kept between pictures as a window surface is.
    SDL_Surface* Surface();
    // Hands the compositor the picture, of which only rects changed since the last.
    void Update(const SDL_Rect* rects, int count);
    void UpdateAll();

  private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        void* pixels = nullptr;
        std::size_t bytes = 0;
        bool busy = false;  // the compositor holds it
        // What changed since the picture it holds: copied into it before it is handed over.
        std::vector<SDL_Rect> stale;
        bool all_stale = true;
    };
    WaylandBuffers() = default;
    Buffer* FreeBuffer();
    void Drop(Buffer& buffer);
    static void Released(void* data, wl_buffer* buffer);
    static void Global(void* data, wl_registry* registry, unsigned name, const char* interface,
                       unsigned version);
    static void GlobalRemove(void*, wl_registry*, unsigned) {}

    SDL_Window* window_ = nullptr;
    wl_display* display_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    SDL_Surface* pixels_ = nullptr;  // what the presenter paints; copied into a free buffer
    int scale_ = 1;
    bool damage_all_ = false;  // a picture was lost: the next is damage all over
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

}  // namespace platform
