/*
 * Paints a window through wl_shm buffers instead of an SDL window surface. The caller paints one
 * lasting SDL surface; each update picks a buffer the compositor does not hold, copies in what
 * that buffer has missed, and attaches and commits it. Release events, run from a private event
 * queue, make buffers free again. Surface() has to come before an update, since without its pixels
 * an update does nothing.
 */
#include "platform/window/wayland_buffers.hpp"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Enough for a picture with the compositor while the next is painted; one more only when a
// compositor holds two.
constexpr std::size_t kMostBuffers = 3;
// Past this many rectangles a buffer is copied whole.
constexpr std::size_t kMostStale = 64;

}  // namespace

// Opens a connection of its own, lists the globals and closes it again, so nothing here touches a
// connection SDL makes.
bool WaylandHasSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return true;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, unsigned, const char* interface, unsigned) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0)
                *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, unsigned) {}};
    wl_registry_add_listener(registry, &listener, &seat);
    // The registry's globals arrive as events, so `seat` means nothing until this round trip has
    // run the listener. If it fails, the answer is true, as when there is no display.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return seat || !answered;
}

std::unique_ptr<WaylandBuffers> WaylandBuffers::For(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WAYLAND || info.info.wl.display == nullptr ||
        info.info.wl.surface == nullptr)
        return nullptr;
    std::unique_ptr<WaylandBuffers> self(new WaylandBuffers);
    self->window_ = window;
    self->display_ = info.info.wl.display;
    self->surface_ = info.info.wl.surface;
    // A queue of our own: SDL dispatches its queue, we ours, and neither sees the other's.
    self->queue_ = wl_display_create_queue(self->display_);
    // The queue is set on a wrapper so that the registry is born on it; moved afterwards, its
    // first events could already be on the default queue. Objects made from the registry inherit
    // the queue, down to each buffer and its release event.
    auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(self->display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), self->queue_);
    self->registry_ = wl_display_get_registry(display);
    wl_proxy_wrapper_destroy(display);
    static const wl_registry_listener listener = {&WaylandBuffers::Global,
                                                  &WaylandBuffers::GlobalRemove};
    wl_registry_add_listener(self->registry_, &listener, self.get());
    // One round trip is enough, because Global binds wl_shm while it runs. On failure the
    // destructor frees what was made so far.
    if (wl_display_roundtrip_queue(self->display_, self->queue_) < 0 || self->shm_ == nullptr)
        return nullptr;
    return self;
}

void WaylandBuffers::Global(void* data, wl_registry* registry, unsigned name, const char* interface,
                            unsigned) {
    auto& self = *static_cast<WaylandBuffers*>(data);
    if (self.shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
        self.shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

// The queue goes last, after the proxies attached to it. The display and the surface belong to SDL
// and are left alone, so this must run while they still exist.
WaylandBuffers::~WaylandBuffers() {
    for (const auto& buffer : buffers_) Drop(*buffer);
    if (pixels_ != nullptr) SDL_FreeSurface(pixels_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
}

void WaylandBuffers::Drop(Buffer& buffer) {
    if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
    if (buffer.pixels != nullptr) munmap(buffer.pixels, buffer.bytes);
    buffer = Buffer{};
}

void WaylandBuffers::Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

// A change of size frees the old surface and returns a new one without the old picture, so a
// pointer from an earlier call must not be kept.
SDL_Surface* WaylandBuffers::Surface() {
    int w = 0, h = 0, logical_w = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    SDL_GetWindowSize(window_, &logical_w, nullptr);
    w = std::max(1, w);
    h = std::max(1, h);
    // Whole scales only, rounded down: 2560 pixels over 1280 units give 2, 1920 over 1280 give 1.
    scale_ = logical_w > 0 ? std::max(1, w / logical_w) : 1;
    if (pixels_ != nullptr && pixels_->w == w && pixels_->h == h) return pixels_;
    if (pixels_ != nullptr) SDL_FreeSurface(pixels_);
    pixels_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
    // Buffers of the old size go as the compositor lets go of them.
    for (const auto& buffer : buffers_) buffer->all_stale = true;
    return pixels_;
}

WaylandBuffers::Buffer* WaylandBuffers::FreeBuffer() {
    // Runs the release events already queued, without waiting; this is what clears `busy`.
    wl_display_dispatch_queue_pending(display_, queue_);
    const std::size_t bytes = static_cast<std::size_t>(pixels_->pitch) * pixels_->h;
    // The one with the least to copy.
    Buffer* found = nullptr;
    // A list never grows past kMostStale without turning into all_stale, so a whole copy ranks as
    // the dearest.
    const auto work = [](const Buffer& b) { return b.all_stale ? kMostStale : b.stale.size(); };
    for (auto& buffer : buffers_)
        if (!buffer->busy && buffer->bytes == bytes &&
            (found == nullptr || work(*buffer) < work(*found)))
            found = buffer.get();
    if (found != nullptr) return found;
    // Free ones of another size are of no more use.
    buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(),
                                  [&](const std::unique_ptr<Buffer>& b) {
                                      if (b->busy || b->bytes == bytes) return false;
                                      Drop(*b);
                                      return true;
                                  }),
                   buffers_.end());
    // Buffers of an old size that are still busy count towards the limit too.
    if (buffers_.size() >= kMostBuffers) return nullptr;
    const int fd = memfd_create("hypercube-window", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    auto buffer = std::make_unique<Buffer>();
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    buffer->pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (buffer->pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    buffer->bytes = bytes;
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int>(bytes));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, pixels_->w, pixels_->h, pixels_->pitch,
                                               WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive and the mapping outlasts the descriptor, so neither
    // handle is needed any longer.
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener listener = {&WaylandBuffers::Released};
    // The listener keeps this address. The vector holds pointers, so the Buffer stays put when the
    // vector grows or is compacted.
    wl_buffer_add_listener(buffer->buffer, &listener, buffer.get());
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void WaylandBuffers::UpdateAll() {
    if (pixels_ == nullptr) return;
    const SDL_Rect all{0, 0, pixels_->w, pixels_->h};
    Update(&all, 1);
}

// The rectangles are not clipped: each must lie inside the surface, or the copy runs outside both
// pixel blocks.
void WaylandBuffers::Update(const SDL_Rect* rects, int count) {
    if (pixels_ == nullptr) return;
    Buffer* buffer = FreeBuffer();
    if (buffer == nullptr) {
        // Every buffer is with the compositor, which lets go of all but the newest once it has
        // drawn: ask it, and wait for its answer.
        wl_display_roundtrip_queue(display_, queue_);
        buffer = FreeBuffer();
    }
    if (buffer == nullptr) {
        // The picture is lost: the next one is handed over whole.
        for (const auto& other : buffers_) other->all_stale = true;
        damage_all_ = true;
        return;
    }
    // Every buffer notes the change, busy ones and the chosen one included. If A holds picture 1
    // and B takes picture 2, A still lists picture 2's rectangles and copies them along with
    // picture 3's. With 60 listed, 5 more make 65, and the buffer is copied whole.
    for (auto& other : buffers_) {
        if (other->all_stale) continue;
        other->stale.insert(other->stale.end(), rects, rects + count);
        if (other->stale.size() > kMostStale) other->all_stale = true;
    }
    const SDL_Rect all{0, 0, pixels_->w, pixels_->h};
    const SDL_Rect* copy = buffer->all_stale ? &all : buffer->stale.data();
    const std::size_t copies = buffer->all_stale ? 1 : buffer->stale.size();
    const auto* from = static_cast<const unsigned char*>(pixels_->pixels);
    auto* to = static_cast<unsigned char*>(buffer->pixels);
    const auto pitch = static_cast<std::size_t>(pixels_->pitch);
    for (std::size_t i = 0; i < copies; ++i) {
        const SDL_Rect& r = copy[i];
        for (int y = r.y; y < r.y + r.h; ++y) {
            // Four bytes a pixel: with a pitch of 2560, x 10 and y 2 start at byte 5160.
            const std::size_t at = static_cast<std::size_t>(y) * pitch + std::size_t{4} * r.x;
            std::memcpy(to + at, from + at, 4 * static_cast<std::size_t>(r.w));
        }
    }
    buffer->stale.clear();
    buffer->all_stale = false;
    // The damage is the change from the last picture handed over, whichever buffer held it.
    if (damage_all_) {
        wl_surface_damage_buffer(surface_, 0, 0, all.w, all.h);
        damage_all_ = false;
    } else {
        for (int i = 0; i < count; ++i)
            wl_surface_damage_buffer(surface_, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    }
    // Marked before the commit, so the buffer is not written again until its release event is
    // dispatched.
    buffer->busy = true;
    wl_surface_set_buffer_scale(surface_, scale_);
    wl_surface_attach(surface_, buffer->buffer, 0, 0);
    // Damage, scale and buffer are pending state that takes effect together here; the flush then
    // sends the requests at once.
    wl_surface_commit(surface_);
    wl_display_flush(display_);
}

}  // namespace platform
