#include "platform/pc/pool.hpp"

#include <algorithm>
#include <new>

namespace platform {

void Pool::Reset(std::int32_t size) {
    arena_.reset();
    size_ = 0;
    if (size > 0) {
        arena_.reset(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1)));
        if (!arena_) throw std::bad_alloc();
        size_ = size;
    }
    free_.clear();
    free_.reserve(64);
    if (size > 0) free_.push_back({0, size});
}

std::uint8_t* Pool::Take(std::uint16_t size) {
    // A zero-sized request gets nothing, as there is nothing to hand out.
    if (size == 0) return nullptr;
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->length < size) continue;
        std::uint8_t* block = arena_.get() + it->offset;
        it->offset += size;
        it->length -= size;
        if (it->length == 0) free_.erase(it);
        return block;
    }
    return nullptr;
}

bool Pool::Owns(const void* p) const {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return arena_ && b >= arena_.get() && b < arena_.get() + size_;
}

bool Pool::GiveBack(const void* block, std::uint16_t size) {
    if (block == nullptr || size == 0 || !Owns(block)) return false;
    const auto offset =
        static_cast<std::int32_t>(static_cast<const std::uint8_t*>(block) - arena_.get());
    const std::int32_t end = offset + size;
    if (end > this->size()) return false;
    // The first free range that ends after the block starts must begin at or after its end;
    // anything else means the range is (partly) free already.
    auto next =
        std::lower_bound(free_.begin(), free_.end(), offset,
                         [](const Range& r, std::int32_t o) { return r.offset + r.length <= o; });
    if (next != free_.end() && next->offset < end) return false;
    const bool joins_prev =
        next != free_.begin() && std::prev(next)->offset + std::prev(next)->length == offset;
    const bool joins_next = next != free_.end() && next->offset == end;
    if (joins_prev && joins_next) {
        auto prev = std::prev(next);
        prev->length += size + next->length;
        free_.erase(next);
    } else if (joins_prev) {
        std::prev(next)->length += size;
    } else if (joins_next) {
        next->offset = offset;
        next->length += size;
    } else {
        free_.insert(next, {offset, size});
    }
    return true;
}

std::int32_t Pool::Largest() const {
    std::int32_t best = 0;
    for (const Range& r : free_) best = std::max(best, r.length);
    // Requests are 16-bit, so no larger block can ever be handed out in one piece.
    return std::min<std::int32_t>(best, 0xFFFF);
}

std::int32_t Pool::TotalFree() const {
    std::int32_t total = 0;
    for (const Range& r : free_) total += r.length;
    return total;
}

}  // namespace platform
