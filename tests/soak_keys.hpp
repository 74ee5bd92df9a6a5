#pragma once
// The key mix of the soak runs: rotations in both cases, reset, record, play back, the about
// box with the keys that close it, other characters and extended keys, from a seeded
// generator. It never gives Escape (not even as an extended key's code), so a run ends only
// where its caller adds one, and it follows who reads each key, the loop or the about box.
#include <cstdint>
#include <random>

#include "platform/pc/host.hpp"

namespace testing_support {

class SoakKeys {
  public:
    explicit SoakKeys(std::uint32_t seed) : rng_(seed) {}

    platform::KeyPress Next() {
        // Phases of a few hundred keys: short recordings, or long ones that run the pool dry.
        if (count_++ % 500 == 0) record_odds_ = Below(3) == 0 ? 2000 : 25;
        const platform::KeyPress k = Pick();
        // The about box takes the key that closes it, of an extended key only its 0; the loop
        // takes the rest, an extended key's code as a character of its own.
        const bool extended = k.character == 0;
        const bool box_took_it = about_open_ && !extended;
        about_open_ = !box_took_it && OpensAbout(extended ? k.scan : k.character);
        return k;
    }

    // Whether the next key closes the about box rather than reaching the loop.
    bool about_open() const { return about_open_; }

  private:
    static bool OpensAbout(std::uint8_t c) { return c == 'v' || c == 'V'; }

    static bool Named(std::uint8_t c) {
        for (const char* p = "123456qwertyQWERTYxXcCvVzZ\x1b"; *p != 0; ++p)
            if (c == static_cast<std::uint8_t>(*p)) return true;
        return false;
    }

    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

    std::uint8_t Of(const char* set, std::uint32_t n) {
        return static_cast<std::uint8_t>(set[Below(n)]);
    }

    platform::KeyPress Pick() {
        if (Below(record_odds_) == 0) return {Of("xX", 2), 0};
        const std::uint32_t roll = Below(100);
        if (roll < 45) return {Of("123456qwerty", 12), 0};
        if (roll < 60) return {Of("QWERTY", 6), 0};
        if (roll < 65) return {Of("zZ", 2), 0};
        if (roll < 69) return {Of("cC", 2), 0};
        if (roll < 73) return {Of("vV", 2), 0};
        if (roll < 86) {
            std::uint8_t c = 0;
            do c = static_cast<std::uint8_t>(1 + Below(255));
            while (Named(c));
            return {c, 0};
        }
        // Half the extended keys are real ones (F1 to F10, the cursor block, F11, F12), half
        // any code but Escape's.
        static constexpr std::uint8_t kReal[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68,  71,
                                                 72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134};
        if (Below(2) == 0) return {0, kReal[Below(sizeof kReal)]};
        std::uint8_t scan = 27;
        while (scan == 27) scan = static_cast<std::uint8_t>(Below(256));
        return {0, scan};
    }

    std::mt19937 rng_;
    long count_ = 0;
    std::uint32_t record_odds_ = 25;  // one key in this many is the record key
    bool about_open_ = false;
};

}  // namespace testing_support
