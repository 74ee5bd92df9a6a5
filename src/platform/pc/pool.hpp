#pragma once
// The memory pool: one byte arena of a fixed size, blocks placed first fit, free neighbours
// merged on give-back. The arena is allocated once, by Reset; only the list of free ranges may
// grow on the C++ heap, when give-backs leave more separate ranges than Reset made room for.
#include <cstdint>
#include <vector>

namespace platform {

class Pool {
  public:
    static constexpr std::int32_t kMaxSize = 655360;

    void Reset(std::int32_t size);
    std::uint8_t* Take(std::uint16_t size);
    // False when the range is not a taken part of this pool.
    bool GiveBack(const void* block, std::uint16_t size);
    std::int32_t Largest() const;
    std::int32_t TotalFree() const;
    std::int32_t size() const { return static_cast<std::int32_t>(arena_.size()); }
    bool Owns(const void* p) const;

    struct Range {
        std::int32_t offset;
        std::int32_t length;
    };
    const std::vector<Range>& free_ranges() const { return free_; }

  private:
    std::vector<std::uint8_t> arena_;
    std::vector<Range> free_;  // sorted by offset, never touching each other
};

}  // namespace platform
