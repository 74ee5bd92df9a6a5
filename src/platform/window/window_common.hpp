#pragma once
// What the window's own files share: the clock its deadlines are on, its line on stderr, its
// title.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/files/notice.hpp"

namespace platform::window {

inline constexpr char kTitle[] = "hypercube";

inline std::int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

inline void Report(const std::string& text) { Notice(text); }

}  // namespace platform::window
