// Images of screen rectangles: their format, the reference copies pixel by pixel, and the fast
// copies whole bytes at a time for rectangles whose columns all lie on the screen, as the
// view's always do.
#include <algorithm>
#include <cstring>

#include "platform/pc/raster.hpp"

namespace platform::raster {
namespace {

void WriteU16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
int ReadU16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

int RowBytes(int w) { return (w + 7) / 8; }

// Sixteen bytes worked on as one word where the compiler has vectors, so the shift of a
// view's row (26 or 32 bytes) takes two words, not thirty-odd single bytes.
#if defined(__GNUC__)
using Word = std::uint64_t __attribute__((vector_size(16)));
Word Spread(unsigned byte) { return Word{} + 0x0101010101010101u * (byte & 0xFFu); }
#else
using Word = std::uint64_t;
Word Spread(unsigned byte) { return 0x0101010101010101u * (byte & 0xFFu); }
#endif

Word Load(const std::uint8_t* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// dst[k] = a[k] << l | a[k + 1] >> (8 - l) for k < n, with 0 <= l <= 8: reads a[0..n], writes
// dst[0..n - 1] only. Each byte of a word is shifted with the bits that crossed into its
// neighbour masked off, so it holds on any byte order. The last word is placed to end at n,
// overlapping the one before.
class ShiftedBytes {
  public:
    explicit ShiftedBytes(unsigned l)
        : l_(l), high_(Spread((0xFFu << l) & 0xFFu)), low_(Spread(0xFFu >> (8 - l))) {}

    void operator()(std::uint8_t* dst, const std::uint8_t* a, int n) const {
        constexpr int kWord = sizeof(Word);
        if (n < kWord) {
            for (int k = 0; k < n; ++k)
                dst[k] = static_cast<std::uint8_t>((a[k] << l_) | (a[k + 1] >> (8 - l_)));
            return;
        }
        for (int k = 0; k + kWord < n; k += kWord) Shift(dst + k, a + k);
        Shift(dst + n - kWord, a + n - kWord);
    }

  private:
    void Shift(std::uint8_t* dst, const std::uint8_t* a) const {
        const Word v = ((Load(a) << l_) & high_) | ((Load(a + 1) >> (8 - l_)) & low_);
        std::memcpy(dst, &v, sizeof v);
    }

    unsigned l_;
    Word high_, low_;
};

// The image rows that fall on the screen's rows when row 0 lies at screen row y.
struct Rows {
    int from, to;  // to exclusive; from == to when none
};
Rows OnScreen(const Screen& s, int y, int h) {
    const int from = std::clamp(-y, 0, h);
    return {from, std::clamp(s.height - y, from, h)};
}

// The header, the trailer, and the rows outside `keep` clear.
void StartImage(std::uint8_t* block, int w, int h, Rows keep) {
    WriteU16(block, static_cast<unsigned>(w - 1));
    WriteU16(block + 2, static_cast<unsigned>(h - 1));
    std::uint8_t* data = block + kImageHeaderBytes;
    const auto n = static_cast<std::size_t>(RowBytes(w));
    std::memset(data, 0, n * keep.from);
    std::memset(data + n * keep.to, 0, n * (h - keep.to) + kImageTrailerBytes);
}

// Requires 0 <= left and left + w <= s.width. Image byte k of a row holds the screen's bits
// from left + 8k on: two screen bytes shifted by left's bit offset.
void GetColumnsOnScreen(const Screen& s, int left, int upper, int w, int h, std::uint8_t* block) {
    const Rows rows = OnScreen(s, upper, h);
    StartImage(block, w, h, rows);
    if (rows.from == rows.to) return;
    const int n = RowBytes(w);
    const int from = left >> 3;
    const auto l = static_cast<unsigned>(left & 7);
    const ShiftedBytes shifted(l);
    // The bits of the last byte inside the width. The screen byte after the rectangle's last
    // may lie past the row, and then none of its bits are needed.
    const auto last = static_cast<std::uint8_t>(0xFF00u >> ((w + 7) % 8 + 1));
    const bool spare = from + n < s.stride;
    const std::ptrdiff_t stride = s.stride;
    const std::uint8_t* src = s.Row(upper + rows.from) + from;
    std::uint8_t* dst = block + kImageHeaderBytes + static_cast<std::ptrdiff_t>(rows.from) * n;
    for (int j = rows.from; j < rows.to; ++j, src += stride, dst += n) {
        shifted(dst, src, n - 1);
        const unsigned after = spare ? src[n] >> (8 - l) : 0u;
        dst[n - 1] = static_cast<std::uint8_t>(((src[n - 1] << l) | after) & last);
    }
}

// Requires 0 <= x and x + w <= s.width, w and h from the image's header. Screen byte k of a
// row, counted from the one under the image's first pixel, holds the image's bits from
// 8k - (x's bit offset) on: the image byte before shifted left, the one at k right. The first
// and the last screen byte keep their pixels outside the image.
void PutColumnsOnScreen(Screen& s, int x, int y, int w, int h, const std::uint8_t* block) {
    const int row_bytes = RowBytes(w);
    const int bytes = ((x + w - 1) >> 3) - (x >> 3) + 1;  // screen bytes a row touches
    const auto shift = static_cast<unsigned>(x & 7);
    const ShiftedBytes shifted(8 - shift);
    const auto first_mask = static_cast<std::uint8_t>(0xFFu >> shift);
    const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((x + w - 1) & 7) + 1));
    auto keep = [](std::uint8_t& b, std::uint8_t old, std::uint8_t image_bits) {
        b = static_cast<std::uint8_t>((old & ~image_bits) | (b & image_bits));
    };
    const Rows rows = OnScreen(s, y, h);
    if (rows.from == rows.to) return;
    const std::ptrdiff_t stride = s.stride;
    std::uint8_t* dst = s.Row(y + rows.from) + (x >> 3);
    // Byte k takes image bytes k - 1 and k: the one before row 0 is the header's, the one
    // after the last row the trailer's, and their bits never land inside the image.
    const std::uint8_t* src =
        block + kImageHeaderBytes + static_cast<std::ptrdiff_t>(rows.from) * row_bytes - 1;
    for (int j = rows.from; j < rows.to; ++j, dst += stride, src += row_bytes) {
        const std::uint8_t first = dst[0];
        const std::uint8_t last = dst[bytes - 1];
        shifted(dst, src, bytes);
        // When first and last are one byte, each keep restores its own side of it.
        keep(dst[bytes - 1], last, last_mask);
        keep(dst[0], first, first_mask);
    }
}

}  // namespace

unsigned ImageBytes(long w, long h) {
    const long size = (w + 7) / 8 * h + kImageHeaderBytes + kImageTrailerBytes;
    return size > 0xFFFF ? 0 : static_cast<unsigned>(size);
}

void ReferenceGetImage(const Screen& s, int left, int upper, int w, int h, std::uint8_t* block) {
    StartImage(block, w, h, Rows{0, 0});
    std::uint8_t* data = block + kImageHeaderBytes;
    const int n = RowBytes(w);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (s.At(left + i, upper + j))
                data[static_cast<std::size_t>(j) * n + (i >> 3)] |=
                    static_cast<std::uint8_t>(0x80u >> (i & 7));
}

void GetImage(const Screen& s, int left, int upper, int w, int h, std::uint8_t* block) {
    if (left >= 0 && left + w <= s.width)
        GetColumnsOnScreen(s, left, upper, w, h, block);
    else
        ReferenceGetImage(s, left, upper, w, h, block);
}

void ReferencePutImage(Screen& s, int x, int y, const std::uint8_t* block) {
    const int w = ReadU16(block) + 1;
    const int h = ReadU16(block + 2) + 1;
    const std::uint8_t* data = block + kImageHeaderBytes;
    const int n = RowBytes(w);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            s.Put(x + i, y + j,
                  (data[static_cast<std::size_t>(j) * n + (i >> 3)] >> (7 - (i & 7))) & 1);
}

void PutImage(Screen& s, int x, int y, const std::uint8_t* block) {
    const int w = ReadU16(block) + 1;
    const int h = ReadU16(block + 2) + 1;
    if (x >= 0 && x + w <= s.width)
        PutColumnsOnScreen(s, x, y, w, h, block);
    else
        ReferencePutImage(s, x, y, block);
}

}  // namespace platform::raster
