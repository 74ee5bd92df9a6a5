// The presenter's path for a picture as wide as the screen, each output row taking one or two
// screen rows: no filtering across, each pixel one of four colours by its two bits.
//
// How it is fast. Each distinct pair of weights down (five at 640 x 480, 23 for the 720 x 348
// mode at 720 x 540) has a table of four pixels for each pair of nibbles of its two rows
// (4 KB), rebuilt with the shades: eight pixels are two lookups (one, in a table of the 256
// bytes, for a row taking one screen row). Present notes once, for each changed screen row, a
// bit per byte whose bits changed (changed_bytes_, two words a row: only rows of at most 128
// bytes are painted this way, wider ones are filtered); each output row a changed screen row
// reaches takes the union of its one or two rows' bits, paints those bytes and reports their
// runs (joined across gaps of up to kSpanGap pixels) as rectangles, grown down while the next
// row has the same run; a row repeating the one above copies that one's runs. Where the
// colours of a row's table all differ (SameWidthRow::exact) a changed bit is a changed pixel
// and nothing is compared; where two are one (equal weights, a phosphor too faint for a
// weight, a phosphor as dark as the background) each changed byte is compared with what was
// there and counts only if its pixels changed. The lookups are the compiler's four-word
// vectors (vector_size), memcpy in and out.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>

#include "platform/picture/presenter.hpp"
#include "platform/picture/presenter_pixels.hpp"

namespace platform {

using pixels::Four;
using pixels::kSpanGap;
using pixels::RowOf;

namespace {

// Whether any lane is not zero.
bool Any(const Four& v) {
    std::uint64_t half[2];
    std::memcpy(half, &v, sizeof half);
    return (half[0] | half[1]) != 0;
}

// The four pixels of bytes a and b (of the two rows an output row takes) in its table of
// colours: the left four by their high nibbles, the right four by the low ones.
const std::uint32_t* FourOf(const std::uint32_t* table, unsigned a, unsigned b, bool left) {
    const unsigned nibbles = left ? (a & 0xF0u) | b >> 4 : (a & 0x0Fu) << 4 | (b & 0x0Fu);
    return table + static_cast<std::size_t>(nibbles) * 4;
}

// The eight pixels of bytes a and b into `to`; whether any changed.
bool PaintEight(const std::uint32_t* table, unsigned a, unsigned b, std::uint32_t* to) {
    Four v0;
    Four v1;
    Four was0;
    Four was1;
    std::memcpy(&v0, FourOf(table, a, b, true), sizeof v0);
    std::memcpy(&v1, FourOf(table, a, b, false), sizeof v1);
    std::memcpy(&was0, to, sizeof was0);
    std::memcpy(&was1, to + 4, sizeof was1);
    std::memcpy(to, &v0, sizeof v0);
    std::memcpy(to + 4, &v1, sizeof v1);
    return Any((v0 ^ was0) | (v1 ^ was1));
}

// Pixels [i0, i1] of those eight; whether any changed.
bool PaintSome(const std::uint32_t* table, unsigned a, unsigned b, int i0, int i1,
               std::uint32_t* to) {
    const std::uint32_t* left = FourOf(table, a, b, true);
    const std::uint32_t* right = FourOf(table, a, b, false);
    bool differ = false;
    for (int i = i0; i <= i1; ++i) {
        const std::uint32_t v = i < 4 ? left[i] : right[i - 4];
        differ |= to[i] != v;
        to[i] = v;
    }
    return differ;
}

}  // namespace

// For each distinct pair of weights the output rows take their two screen rows with, the
// four pixels of every pair of nibbles (row a's high bits, row b's low ones): one lookup
// paints four pixels. A row taking one screen row has the second weight 0, so its b
// nibble picks nothing.
void Presenter::MakeTables() {
    tables_.clear();
    rows_.assign(static_cast<std::size_t>(picture_.h), {});
    singles_.clear();
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned i = 0; i < 8; ++i)
            singles_.push_back((byte >> (7 - i) & 1) != 0 ? shades_[256] : shades_[0]);
    std::vector<std::pair<unsigned, unsigned>> pairs;
    for (int oy = 0; oy < picture_.h; ++oy) {
        const auto o = static_cast<std::size_t>(oy);
        const std::uint16_t* w = y_.weight.data() + y_.offset[o];
        const std::pair<unsigned, unsigned> pair{w[0], y_.Taps(oy) == 2 ? w[1] : 0u};
        auto at = std::find(pairs.begin(), pairs.end(), pair);
        if (at == pairs.end()) {
            const std::uint32_t colour[4] = {shades_[0], shades_[pair.first], shades_[pair.second],
                                             shades_[pair.first + pair.second]};
            for (unsigned nibbles = 0; nibbles < 256; ++nibbles)
                for (unsigned i = 0; i < 4; ++i)
                    tables_.push_back(
                        colour[(nibbles >> (7 - i) & 1) | (nibbles >> (3 - i) & 1) << 1]);
            at = pairs.insert(pairs.end(), pair);
        }
        SameWidthRow& row = rows_[o];
        row.table = static_cast<std::size_t>(at - pairs.begin()) * 256 * 4;
        row.first = y_.first[o];
        row.two = pair.second != 0;
        row.copy = copy_[o];
        // One screen row: only dark and lit occur. Two: all four, which must then differ (two
        // equal weights, or a phosphor too dim for a weight, make two of them one).
        const std::uint32_t dark = shades_[0];
        const std::uint32_t lit = shades_[256];
        const std::uint32_t c1 = shades_[pair.first];
        const std::uint32_t c2 = shades_[pair.second];
        row.exact = !row.two ? dark != lit
                             : dark != lit && c1 != c2 && c1 != dark && c1 != lit && c2 != dark &&
                                   c2 != lit;
    }
}

namespace {

// The eight pixels of bytes a and b into `to`.
void PutEight(const std::uint32_t* table, unsigned a, unsigned b, std::uint32_t* to) {
    std::memcpy(to, FourOf(table, a, b, true), 16);
    std::memcpy(to + 4, FourOf(table, a, b, false), 16);
}

// The first byte at or after `from` whose bit is set (or, with `clear`, not set) in a mask
// of 128 bytes; 128 when there is none.
int NextBit(const std::array<std::uint64_t, 2>& mask, int from, bool clear) {
    const std::uint64_t flip = clear ? ~std::uint64_t{0} : 0;
    if (from < 64) {
        const std::uint64_t x = (mask[0] ^ flip) & (~std::uint64_t{0} << from);
        if (x != 0) return std::countr_zero(x);
        from = 64;
    }
    if (from < 128) {
        const std::uint64_t x = (mask[1] ^ flip) & (~std::uint64_t{0} << (from - 64));
        if (x != 0) return 64 + std::countr_zero(x);
    }
    return 128;
}

// Each byte whose bit is set in a mask, first to last: its place and its bit in its word.
template <typename Mask, typename Paint>
void ForEachByte(const Mask& mask, Paint paint) {
    for (std::size_t w = 0; w < mask.size(); ++w)
        for (std::uint64_t bits = mask[w]; bits != 0; bits &= bits - 1)
            paint(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)), bits & -bits);
}

// A bit for each byte of x that is not zero, the byte first in memory at bit 0.
std::uint64_t NonZeroBytes(std::uint64_t x) {
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t high = (((x & kLow7) + kLow7) | x) & ~kLow7;
    // Bit 7 of byte k moved to bit 56 + k, then down to k.
    return ((high >> 7) * 0x0102040810204080ull) >> 56;
}

}  // namespace

// As wide as the screen: each pixel one of four colours, by its bit in the one or two rows
// the output row takes.
void Presenter::PaintSameWidth(int oy, int ox0, int ox1, std::uint32_t* out) {
    const SameWidthRow& row = rows_[static_cast<std::size_t>(oy)];
    const std::uint8_t* a = drawn_.data() + static_cast<std::size_t>(row.first) * stride_;
    const std::uint8_t* b = row.two ? a + stride_ : a;
    const std::uint32_t* table = tables_.data() + row.table;
    for (int at = ox0 >> 3; at <= ox1 >> 3; ++at) {
        std::uint32_t* to = out + static_cast<std::ptrdiff_t>(at) * 8;
        const int i0 = std::max(ox0 - at * 8, 0);
        const int i1 = std::min({ox1 - at * 8, 7, picture_.w - 1 - at * 8});
        if (i0 == 0 && i1 == 7)
            PutEight(table, a[at], b[at], to);
        else
            PaintSome(table, a[at], b[at], i0, i1, to);
    }
}

// As wide as the screen: which bytes of each screen row changed since the picture before, a
// bit each, and the bits to paint from taken in.
void Presenter::NoteChangedBytes(const Screen& screen) {
    const int stride = stride_;  // in a local: a store of bits could be any member's
    const int rows = screen_h_;
    const std::uint8_t* now = screen.bits.data();
    std::uint8_t* was = drawn_.data();
    for (int y = 0; y < rows; ++y, now += stride, was += stride) {
        if (std::memcmp(now, was, static_cast<std::size_t>(stride)) == 0) continue;
        changed_rows_.push_back(y);
        ByteMask& mask = changed_bytes_[static_cast<std::size_t>(y)];
        // A word at a time, one load each (a copy of a varying length is a call), then
        // what is left of the row.
        int at = 0;
        for (; at + 8 <= stride; at += 8) {
            std::uint64_t n = 0;
            std::uint64_t w = 0;
            std::memcpy(&n, now + at, 8);
            std::memcpy(&w, was + at, 8);
            if (n == w) continue;
            std::memcpy(was + at, &n, 8);
            mask[static_cast<std::size_t>(at / 64)] |= NonZeroBytes(n ^ w) << (at % 64);
        }
        if (at < stride) {
            const auto left = static_cast<std::size_t>(stride - at);
            std::uint64_t n = 0;
            std::uint64_t w = 0;
            std::memcpy(&n, now + at, left);
            std::memcpy(&w, was + at, left);
            std::memcpy(was + at, now + at, left);
            mask[static_cast<std::size_t>(at / 64)] |= NonZeroBytes(n ^ w) << (at % 64);
        }
    }
}

// As wide as the screen: each output row a changed screen row reaches, once (the reaches
// only grow), the bytes whose bits changed in either row it takes painted, and the runs of
// those whose pixels changed reported, each joined to the same run of the row above. What
// the loop reads is held in locals: a store of pixels could be any member's for the compiler.
// The row above takes the same screen row alone and was just painted: its runs are this
// row's, copied and reported by growing its rectangles.
[[gnu::always_inline]] inline void Presenter::CopyRowAbove(const std::uint32_t* above,
                                                           std::uint32_t* out, int oy) {
    const PixelRect shown = picture_;
    for (const int r : above_) {
        PixelRect& span = changes_.spans[static_cast<std::size_t>(r)];
        const int x = span.x - shown.x;
        std::memcpy(out + x, above + x, static_cast<std::size_t>(span.w) * 4);
        ++span.h;
    }
    if (!above_.empty()) changes_.row_hi = shown.y + oy + 1;
}

// The bytes whose bits changed in the screen rows an output row takes.
[[gnu::always_inline]] inline Presenter::ByteMask Presenter::ChangedBytesOf(
    const SameWidthRow& row) const {
    ByteMask mask = changed_bytes_[static_cast<std::size_t>(row.first)];
    if (row.two) {
        const ByteMask& next = changed_bytes_[static_cast<std::size_t>(row.first) + 1];
        for (std::size_t w = 0; w < mask.size(); ++w) mask[w] |= next[w];
    }
    return mask;
}

// The changed bytes painted; where colours are shared, those whose pixels did not change are
// taken out of the mask, so only changed pixels are reported.
[[gnu::always_inline]] inline void Presenter::PaintChangedBytes(const SameWidthRow& row,
                                                                ByteMask& mask,
                                                                std::uint32_t* out) {
    const PixelRect shown = picture_;
    const auto stride = static_cast<std::size_t>(stride_);
    const std::uint8_t* a = drawn_.data() + static_cast<std::size_t>(row.first) * stride;
    const std::uint8_t* b = row.two ? a + stride : a;
    const std::uint32_t* table = tables_.data() + row.table;
    const std::uint32_t* singles = singles_.data();
    const int partial = shown.w % 8 != 0 ? shown.w / 8 : -1;  // fewer than eight pixels
    ByteMask paint = mask;
    if (partial >= 0) {
        const std::uint64_t bit = std::uint64_t{1} << (partial % 64);
        auto& word = paint[static_cast<std::size_t>(partial / 64)];
        if ((word & bit) != 0) {
            word &= ~bit;
            if (!PaintSome(table, a[partial], b[partial], 0, shown.w - 1 - partial * 8,
                           out + static_cast<std::ptrdiff_t>(partial) * 8))
                mask[static_cast<std::size_t>(partial / 64)] &= ~bit;
        }
    }
    if (row.exact && !row.two) {
        ForEachByte(paint, [&](std::size_t at, std::uint64_t) {
            std::memcpy(out + at * 8, singles + std::size_t{a[at]} * 8, 32);
        });
    } else if (row.exact) {
        ForEachByte(paint, [&](std::size_t at, std::uint64_t) {
            PutEight(table, a[at], b[at], out + at * 8);
        });
    } else {
        ForEachByte(paint, [&](std::size_t at, std::uint64_t bit) {
            if (!PaintEight(table, a[at], b[at], out + at * 8)) mask[at / 64] &= ~bit;
        });
    }
}

// The runs of changed bytes, each joined to the runs after it within kSpanGap pixels: each
// grows the same run of the row above down or is a rectangle of its own.
[[gnu::always_inline]] inline void Presenter::ReportRuns(const ByteMask& mask, int oy) {
    const PixelRect shown = picture_;
    here_.clear();
    std::size_t match = 0;  // the first run of the row above not yet passed
    for (int lo = NextBit(mask, 0, false); lo < kMaskBytes;) {
        int hi = NextBit(mask, lo, true);
        int next = NextBit(mask, hi, false);
        while (next < kMaskBytes && (next - hi) * 8 <= kSpanGap) {
            hi = NextBit(mask, next, true);
            next = NextBit(mask, hi, false);
        }
        const int x0 = shown.x + lo * 8;
        const int run_w = std::min(shown.w, hi * 8) - lo * 8;
        lo = next;
        while (match < above_.size() &&
               changes_.spans[static_cast<std::size_t>(above_[match])].x < x0)
            ++match;
        if (match < above_.size()) {
            PixelRect& r = changes_.spans[static_cast<std::size_t>(above_[match])];
            if (r.x == x0 && r.w == run_w) {
                ++r.h;
                here_.push_back(above_[match++]);
                continue;
            }
        }
        here_.push_back(static_cast<int>(changes_.spans.size()));
        changes_.spans.push_back({x0, shown.y + oy, run_w, 1});
    }
    std::swap(above_, here_);
    if (!above_.empty()) {
        changes_.row_lo = std::min(changes_.row_lo, shown.y + oy);
        changes_.row_hi = shown.y + oy + 1;
    }
}

// Each output row a changed screen row reaches, once: a repeat of the row just painted is a
// copy, any other paints its changed bytes and reports their runs.
void Presenter::PaintChangedRows(std::uint32_t* pixels, int pitch_bytes) {
    const PixelRect shown = picture_;
    above_.clear();
    int done = -1;
    int above_oy = -2;
    for (const int y : changed_rows_) {
        const int last = y_.reach_hi[static_cast<std::size_t>(y)];
        for (int oy = std::max(done + 1, y_.reach_lo[static_cast<std::size_t>(y)]); oy <= last;
             ++oy) {
            std::uint32_t* out = RowOf(pixels, pitch_bytes, shown.y + oy) + shown.x;
            const SameWidthRow& row = rows_[static_cast<std::size_t>(oy)];
            const bool follows = above_oy == oy - 1;
            above_oy = oy;
            if (!follows) above_.clear();
            if (row.copy && follows) {
                CopyRowAbove(RowOf(pixels, pitch_bytes, shown.y + oy - 1) + shown.x, out, oy);
                continue;
            }
            ByteMask mask = ChangedBytesOf(row);
            PaintChangedBytes(row, mask, out);
            ReportRuns(mask, oy);
        }
        done = std::max(done, last);
    }
}

}  // namespace platform
