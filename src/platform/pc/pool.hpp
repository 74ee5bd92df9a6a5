#pragma once
// The memory pool: one byte arena of a fixed size, blocks placed first fit, free neighbours
// merged on give-back. The arena is allocated once, by Reset, zeroed; only the list of free
// ranges may grow on the C++ heap, when give-backs leave more separate ranges than Reset made
// room for.
#include <cstdint>
#include <cstdlib>
#include <memory>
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
    std::int32_t size() const { return size_; }
    bool Owns(const void* p) const;

    struct Range {
        std::int32_t offset;
        std::int32_t length;
    };
    const std::vector<Range>& free_ranges() const { return free_; }

  private:
    // From calloc: an arena as large as a PC's comes as fresh pages the system zeroes only
    // when first touched, so a start does not clear memory the program may never use.
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], Free> arena_;
    std::int32_t size_ = 0;
    std::vector<Range> free_;  // sorted by offset, never touching each other
};

}  // namespace platform
