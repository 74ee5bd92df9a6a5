// The presenter's filtered path, its pixels: each changed screen row filtered across into the
// picture's columns, and each output row painted down from the rows it takes. Enlarged (each
// column taking at most two screen pixels) a row is filtered across a nibble of screen pixels
// at a time, from a table of its columns' levels (MakeNibbleLevels). Pixels go eight or four
// at a time, one colour with no lookups where they take one level.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>

#include "platform/picture/presenter.hpp"
#include "platform/picture/presenter_pixels.hpp"

namespace platform {
namespace {

using pixels::Four;
using pixels::kSpanGap;
using pixels::RowOf;

// Each byte of the screen as eight bytes of 0 or 1, leftmost pixel first.
struct Unpack {
    std::array<std::array<std::uint8_t, 8>, 256> bytes{};
    constexpr Unpack() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) bytes[b][i] = static_cast<std::uint8_t>((b >> (7 - i)) & 1);
    }
};
constexpr Unpack kUnpack;

// Whether four levels are one (all of them v): most of a thin line's span is dark or lit
// across whole screen pixels, and four such pixels are then one colour, with no lookups.
bool OneLevel(const std::uint16_t* f, unsigned& v) {
    std::uint64_t q = 0;
    std::memcpy(&q, f, 8);
    v = f[0];
    return q == v * 0x0001000100010001ull;
}

// The same for eight: the long runs between a span's lines go eight pixels at a time.
bool OneLevelEight(const std::uint16_t* f, unsigned& v) {
    std::uint64_t q[2];
    std::memcpy(q, f, 16);
    v = f[0];
    const std::uint64_t all = v * 0x0001000100010001ull;
    return ((q[0] ^ all) | (q[1] ^ all)) == 0;
}

// Whether any lane is not zero, in two words rather than lane by lane.
bool AnyLane(const Four& d) {
    std::uint64_t half[2];
    std::memcpy(half, &d, sizeof half);
    return (half[0] | half[1]) != 0;
}

// Four pixels of one colour; what was there compared only while nothing differed yet.
void FillFour(std::uint32_t* out, std::uint32_t colour, std::uint32_t& differ) {
    const Four v = {colour, colour, colour, colour};
    if (differ == 0) {
        Four was;
        std::memcpy(&was, out, 16);
        differ = AnyLane(was ^ v) ? 1 : 0;
    }
    std::memcpy(out, &v, 16);
}

// Eight pixels of one colour, likewise.
void FillEight(std::uint32_t* out, std::uint32_t colour, std::uint32_t& differ) {
    const Four v = {colour, colour, colour, colour};
    if (differ == 0) {
        Four was0;
        Four was1;
        std::memcpy(&was0, out, 16);
        std::memcpy(&was1, out + 4, 16);
        differ = AnyLane((was0 ^ v) | (was1 ^ v)) ? 1 : 0;
    }
    std::memcpy(out, &v, 16);
    std::memcpy(out + 4, &v, 16);
}

// A span of an output row that takes more than two screen rows (a picture far below the
// screen's size), pixel by pixel; whether any changed.
bool PaintMany(const std::uint16_t* f, std::size_t pw, const std::uint16_t* w, int count,
               std::size_t span_w, const std::uint32_t* shades, std::uint32_t* out) {
    std::uint32_t differ = 0;
    for (std::size_t i = 0; i < span_w; ++i) {
        unsigned sum = 0;
        for (int k = 0; k < count; ++k) sum += w[k] * f[static_cast<std::size_t>(k) * pw + i];
        const std::uint32_t v = shades[(sum + 128) >> 8];
        differ |= out[i] ^ v;
        out[i] = v;
    }
    return differ != 0;
}

}  // namespace

// Where every output column takes at most two screen pixels, the first in order, a column's
// level is one of four, by those two bits: the columns whose first pixel lies in one nibble
// are looked up together, by the nibble and the pixel after it. Left empty (each column
// filtered by itself) where the picture is painted as wide as the screen, or its columns
// do not take their pixels in order.
void Presenter::MakeNibbleLevels() {
    nibble_column_.clear();
    nibble_levels_.clear();
    if (same_width_ || !x_.pairs || picture_.empty()) return;
    const int nibbles = (screen_w_ + 3) / 4;
    nibble_column_.assign(static_cast<std::size_t>(nibbles) + 1, 0);
    int o = 0;
    for (int n = 0; n < nibbles; ++n) {
        nibble_column_[static_cast<std::size_t>(n)] = o;
        while (o < picture_.w && x_.first[static_cast<std::size_t>(o)] / 4 == n) ++o;
    }
    nibble_column_[static_cast<std::size_t>(nibbles)] = o;
    if (o != picture_.w) {
        nibble_column_.clear();
        return;
    }
    nibble_levels_.assign(32 * static_cast<std::size_t>(picture_.w), 0);
    for (int n = 0; n < nibbles; ++n) {
        const int c0 = nibble_column_[static_cast<std::size_t>(n)];
        const int count = nibble_column_[static_cast<std::size_t>(n) + 1] - c0;
        for (unsigned k = 0; k < 32; ++k) {
            // Bit 4 - i of k is pixel i of the nibble, bit 0 the pixel after it.
            const auto bit = [k](int i) { return i < 4 ? (k >> (4 - i)) & 1u : k & 1u; };
            for (int c = c0; c < c0 + count; ++c) {
                const auto o_at = static_cast<std::size_t>(c);
                const int i = x_.first[o_at] - 4 * n;
                nibble_levels_[32 * static_cast<std::size_t>(c0) +
                               k * static_cast<std::size_t>(count) +
                               static_cast<std::size_t>(c - c0)] =
                    static_cast<std::uint16_t>(x_.w0[o_at] * bit(i) + x_.w1[o_at] * bit(i + 1));
            }
        }
    }
}

void Presenter::FilterAcross(const Screen& screen, int y, int ox0, int ox1) {
    const auto pw = static_cast<std::size_t>(picture_.w);
    if (!nibble_column_.empty()) {
        // Every column of each nibble the span's columns start in: those outside the span are
        // written as they already are.
        const std::uint8_t* row = screen.Row(y);
        std::uint16_t* out = filtered_.data() + static_cast<std::size_t>(y) * pw;
        const int n1 = x_.first[static_cast<std::size_t>(ox1)] / 4;
        for (int n = x_.first[static_cast<std::size_t>(ox0)] / 4; n <= n1; ++n) {
            const int c0 = nibble_column_[static_cast<std::size_t>(n)];
            const int count = nibble_column_[static_cast<std::size_t>(n) + 1] - c0;
            const unsigned byte = row[n >> 1];
            const unsigned nibble = (n & 1) != 0 ? byte & 0xFu : byte >> 4;
            const int after = 4 * n + 4;
            const unsigned next =
                after < screen_w_ ? (row[after >> 3] >> (7 - (after & 7))) & 1u : 0u;
            std::memcpy(out + c0,
                        nibble_levels_.data() + 32 * static_cast<std::size_t>(c0) +
                            ((nibble << 1) | next) * static_cast<std::size_t>(count),
                        static_cast<std::size_t>(count) * 2);
        }
        return;
    }
    const int src_lo = x_.first[static_cast<std::size_t>(ox0)];
    const int src_hi = x_.first[static_cast<std::size_t>(ox1)] + x_.Taps(ox1) - 1;
    const std::uint8_t* row = screen.Row(y);
    for (int b = src_lo / 8; b <= src_hi / 8; ++b)
        std::memcpy(unpacked_.data() + static_cast<std::size_t>(b) * 8,
                    kUnpack.bytes[row[b]].data(), 8);
    std::uint16_t* out = filtered_.data() + static_cast<std::size_t>(y) * pw;
    if (x_.pairs) {
        for (int ox = ox0; ox <= ox1;) {
            const auto o = static_cast<std::size_t>(ox);
            const std::uint8_t* src = unpacked_.data() + x_.first[o];
            out[o] = static_cast<std::uint16_t>(x_.w0[o] * src[0] + x_.w1[o] * src[1]);
            ++ox;
        }
        return;
    }
    for (int ox = ox0; ox <= ox1; ++ox) {
        const auto o = static_cast<std::size_t>(ox);
        const std::uint8_t* src = unpacked_.data() + x_.first[o];
        const std::uint16_t* w = x_.weight.data() + x_.offset[o];
        const int count = x_.offset[o + 1] - x_.offset[o];
        unsigned sum = 0;
        for (int k = 0; k < count; ++k) sum += w[k] * src[k];
        out[o] = static_cast<std::uint16_t>(sum);
    }
}

// From the rows filtered across.
bool Presenter::PaintFiltered(int oy, int ox0, int ox1, std::uint32_t* out) {
    const auto o = static_cast<std::size_t>(oy);
    const auto pw = static_cast<std::size_t>(picture_.w);
    const int count = y_.Taps(oy);
    const std::uint16_t* w = y_.weight.data() + y_.offset[o];
    const std::uint16_t* f = filtered_.data() + static_cast<std::size_t>(y_.first[o]) * pw +
                             static_cast<std::size_t>(ox0);
    const std::size_t span_w = static_cast<std::size_t>(ox1) - static_cast<std::size_t>(ox0) + 1;
    out += ox0;
    std::uint32_t differ = 0;
    // Four pixels at a time: one colour where they take one level each row, looked up one by
    // one where not.
    if (count == 1) {
        const auto four = [&](std::size_t i) {
            unsigned v = 0;
            if (OneLevel(f + i, v)) {
                FillFour(out + i, shades_[v], differ);
                return;
            }
            if (differ == 0)
                for (std::size_t k = i; k < i + 4; ++k) differ |= out[k] ^ shades_[f[k]];
            for (std::size_t k = i; k < i + 4; ++k) out[k] = shades_[f[k]];
        };
        std::size_t i = 0;
        for (; i + 8 <= span_w; i += 8) {
            unsigned v = 0;
            if (OneLevelEight(f + i, v)) {
                FillEight(out + i, shades_[v], differ);
                continue;
            }
            four(i);
            four(i + 4);
        }
        for (; i + 4 <= span_w; i += 4) four(i);
        for (; i < span_w; ++i) {
            const std::uint32_t c = shades_[f[i]];
            differ |= out[i] ^ c;
            out[i] = c;
        }
        return differ != 0;
    }
    if (count == 2) {
        const unsigned w0 = w[0];
        const unsigned w1 = w[1];
        const std::uint16_t* g = f + pw;
        const auto four = [&](std::size_t i) {
            unsigned v = 0;
            unsigned u = 0;
            if (OneLevel(f + i, v) && OneLevel(g + i, u)) {
                FillFour(out + i, shades_[(w0 * v + w1 * u + 128) >> 8], differ);
                return;
            }
            for (std::size_t k = i; k < i + 4; ++k) {
                const std::uint32_t c = shades_[(w0 * f[k] + w1 * g[k] + 128) >> 8];
                if (differ == 0) differ = out[k] ^ c;
                out[k] = c;
            }
        };
        std::size_t i = 0;
        for (; i + 8 <= span_w; i += 8) {
            unsigned v = 0;
            unsigned u = 0;
            if (OneLevelEight(f + i, v) && OneLevelEight(g + i, u)) {
                FillEight(out + i, shades_[(w0 * v + w1 * u + 128) >> 8], differ);
                continue;
            }
            four(i);
            four(i + 4);
        }
        for (; i + 4 <= span_w; i += 4) four(i);
        for (; i < span_w; ++i) {
            const std::uint32_t c = shades_[(w0 * f[i] + w1 * g[i] + 128) >> 8];
            differ |= out[i] ^ c;
            out[i] = c;
        }
        return differ != 0;
    }
    return PaintMany(f, pw, w, count, span_w, shades_.data(), out);
}

// One screen row's changed pixels as output columns, joined within kSpanGap, and the row's
// bits taken in.
[[gnu::always_inline]] inline void Presenter::NoteChangedSpans(const std::uint8_t* now,
                                                               std::uint8_t* was, int stride,
                                                               std::vector<Span>& spans) {
    for (int w = 0; w < stride; w += 8) {
        // Eight bytes at a time; in a word that changed, only its changed bytes.
        const int n = std::min(8, stride - w);
        std::uint64_t a = 0;
        std::uint64_t c = 0;
        if (n == 8) {
            std::memcpy(&a, now + w, 8);
            std::memcpy(&c, was + w, 8);
        } else {
            std::memcpy(&a, now + w, static_cast<std::size_t>(n));
            std::memcpy(&c, was + w, static_cast<std::size_t>(n));
        }
        std::uint64_t changed = a ^ c;
        if (changed == 0) continue;
        if (n == 8)
            std::memcpy(was + w, &a, 8);
        else
            std::memcpy(was + w, now + w, static_cast<std::size_t>(n));
        while (changed != 0) {
            // The changed byte nearest the row's start: its place in memory.
            const int k = std::endian::native == std::endian::little
                              ? std::countr_zero(changed) / 8
                              : 7 - std::countl_zero(changed) / 8;
            const int shift = std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
            const auto diff = static_cast<std::uint8_t>(changed >> shift);
            changed &= ~(std::uint64_t{0xFF} << shift);
            const int b = w + k;
            // The changed pixels themselves, not their whole byte: a steep line changes one or
            // two pixels of a byte.
            int sx0 = b * 8 + std::countl_zero(diff);
            int sx1 = std::min(screen_w_ - 1, b * 8 + 7 - std::countr_zero(diff));
            while (sx0 <= sx1 && x_.reach_hi[static_cast<std::size_t>(sx0)] < 0) ++sx0;
            while (sx1 >= sx0 && x_.reach_hi[static_cast<std::size_t>(sx1)] < 0) --sx1;
            if (sx0 > sx1) continue;
            const Span s{x_.reach_lo[static_cast<std::size_t>(sx0)],
                         x_.reach_hi[static_cast<std::size_t>(sx1)]};
            if (!spans.empty() && s.lo <= spans.back().hi + kSpanGap)
                spans.back().hi = std::max(spans.back().hi, s.hi);
            else
                spans.push_back(s);
        }
    }
}

// The spans of screen row y, joined with those of the changed rows from `first` before it
// that the same picture row takes.
[[gnu::always_inline]] inline const std::vector<Presenter::Span>* Presenter::SpansOfRowsFrom(
    int first, int y) {
    const std::vector<Span>& own = screen_spans_[static_cast<std::size_t>(y)];
    const std::vector<Span>* spans = &own;
    for (int t = first; t < y; ++t) {
        const std::vector<Span>& other = screen_spans_[static_cast<std::size_t>(t)];
        if (other.empty()) continue;
        const std::vector<Span>& have = spans == &own ? own : union_;
        merged_.clear();
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < have.size() || j < other.size()) {
            const bool mine = j == other.size() || (i < have.size() && have[i].lo <= other[j].lo);
            const Span m = mine ? have[i++] : other[j++];
            if (!merged_.empty() && m.lo <= merged_.back().hi + 1)
                merged_.back().hi = std::max(merged_.back().hi, m.hi);
            else
                merged_.push_back(m);
        }
        std::swap(union_, merged_);
        spans = &union_;
    }
    return spans;
}

// Rows that repeat the screen row of the picture row above: copies, changed as that one, all
// of them at once. Returns how many.
[[gnu::always_inline]] inline int Presenter::CopyRepeatedRows(const std::vector<Span>& own, int oy,
                                                              int hi, std::uint32_t* out,
                                                              int pitch_bytes) {
    int rows = 1;
    for (int next = oy + 1; next <= hi && copy_[static_cast<std::size_t>(next)]; ++next) ++rows;
    const auto* from = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const std::uint8_t*>(out) - pitch_bytes);
    for (const Span& s : own) {
        const auto bytes = static_cast<std::size_t>(s.hi - s.lo + 1) * 4;
        std::uint32_t* to = out + s.lo;
        for (int k = 0; k < rows; ++k) {
            std::memcpy(to, from + s.lo, bytes);
            to =
                reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(to) + pitch_bytes);
        }
    }
    bool any = false;
    for (const int r : open_)
        if (r >= 0) {
            changes_.spans[static_cast<std::size_t>(r)].h += rows;
            any = true;
        }
    if (any) changes_.row_hi = picture_.y + oy + rows;
    return rows;
}

// One picture row painted over its spans; each span that changed grows the change of the row
// above over the same columns, or is a change of its own.
[[gnu::always_inline]] inline void Presenter::PaintRowSpans(const std::vector<Span>& spans, int oy,
                                                            std::uint32_t* out) {
    bool any = false;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        if (!PaintFiltered(oy, s.lo, s.hi, out)) {
            open_[i] = -1;
            continue;
        }
        any = true;
        if (open_[i] >= 0) {
            ++changes_.spans[static_cast<std::size_t>(open_[i])].h;
        } else {
            open_[i] = static_cast<int>(changes_.spans.size());
            changes_.spans.push_back({picture_.x + s.lo, picture_.y + oy, s.hi - s.lo + 1, 1});
        }
    }
    if (any) {
        changes_.row_lo = std::min(changes_.row_lo, picture_.y + oy);
        changes_.row_hi = picture_.y + oy + 1;
    }
}

// Across: the runs of changed pixels in each screen row, as the picture's columns they reach,
// filtered; the first and last screen rows that changed.
std::pair<int, int> Presenter::FilterChangedAcross(const Screen& screen) {
    int sy_lo = INT_MAX;
    int sy_hi = -1;
    for (int y = 0; y < screen_h_; ++y) {
        std::vector<Span>& spans = screen_spans_[static_cast<std::size_t>(y)];
        spans.clear();
        const std::uint8_t* now = screen.Row(y);
        std::uint8_t* was = drawn_.data() + static_cast<std::size_t>(y) * screen.stride;
        if (std::memcmp(now, was, static_cast<std::size_t>(screen.stride)) == 0) continue;
        changed_rows_.push_back(y);
        NoteChangedSpans(now, was, screen.stride, spans);
        for (const Span& s : spans) FilterAcross(screen, y, s.lo, s.hi);
        if (!spans.empty()) {
            sy_lo = std::min(sy_lo, y);
            sy_hi = y;
        }
    }
    return {sy_lo, sy_hi};
}

// Down: each picture row a changed screen row reaches, painted once, by the pass of the last
// changed screen row it takes, over the spans of all the changed rows it takes.
void Presenter::PaintChangedDown(int sy_lo, int sy_hi, std::uint32_t* pixels, int pitch_bytes) {
    const std::vector<Span>* above = nullptr;  // the spans the picture row above was painted over
    int above_oy = -2;
    for (int y = sy_lo; y <= sy_hi; ++y) {
        const std::vector<Span>& own = screen_spans_[static_cast<std::size_t>(y)];
        const int lo = y_.reach_lo[static_cast<std::size_t>(y)];
        const int hi = y_.reach_hi[static_cast<std::size_t>(y)];
        if (own.empty() || hi < 0) continue;
        for (int oy = lo; oy <= hi; ++oy) {
            const int first = y_.first[static_cast<std::size_t>(oy)];
            const int last = first + y_.Taps(oy) - 1;
            bool later = false;
            for (int t = y + 1; t <= last && !later; ++t)
                later = !screen_spans_[static_cast<std::size_t>(t)].empty();
            if (later) continue;
            const std::vector<Span>* spans = SpansOfRowsFrom(first, y);
            std::uint32_t* out = RowOf(pixels, pitch_bytes, picture_.y + oy) + picture_.x;
            const bool follows = above == &own && spans == &own && above_oy == oy - 1;
            if (follows && copy_[static_cast<std::size_t>(oy)]) {
                oy += CopyRepeatedRows(own, oy, hi, out, pitch_bytes) - 1;
                above_oy = oy;
                continue;
            }
            if (!follows) open_.assign(spans->size(), -1);
            PaintRowSpans(*spans, oy, out);
            // A union is made afresh for each row: the row after never follows it.
            above = spans == &own ? &own : nullptr;
            above_oy = oy;
        }
    }
}

}  // namespace platform
