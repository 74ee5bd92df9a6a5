/*
 * Hands giflib successive slices of a byte vector, the position kept between calls in the struct
 * behind UserData.
 */
#pragma once
// giflib reading a file held in memory: DGifOpen(&in, ReadGifMemory, &error).
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testing_support {

struct GifMemory {
    // Borrowed, so the vector must outlive the decoding.
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

inline int ReadGifMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* in = static_cast<GifMemory*>(gif->UserData);
    // With 10 bytes, `at` 8 and length 5, n is 2; `at` never passes the size, so the subtraction
    // cannot wrap.
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(length), in->bytes->size() - in->at);
    std::memcpy(out, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

}  // namespace testing_support
