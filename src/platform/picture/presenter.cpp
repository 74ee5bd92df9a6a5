#include "platform/picture/presenter.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform {
namespace {

PixelRect Centred(int out_w, int out_h, int w, int h) {
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The largest 4:3 rectangle, to the nearest pixel (so a 266 x 200 output keeps all 200 rows).
PixelRect FourByThree(int out_w, int out_h) {
    return Centred(out_w, out_h, std::min(out_w, (out_h * 8 + 3) / 6),
                   std::min(out_h, (out_w * 6 + 4) / 8));
}

// Each byte of the screen as eight bytes of 0 or 1, leftmost pixel first.
struct Unpack {
    std::array<std::array<std::uint8_t, 8>, 256> bytes{};
    constexpr Unpack() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) bytes[b][i] = static_cast<std::uint8_t>((b >> (7 - i)) & 1);
    }
};
constexpr Unpack kUnpack;

// Four pixels in one value, which GCC and clang keep in a vector register where the machine
// has them (and in four words where not).
using Four = std::uint32_t __attribute__((vector_size(16)));

// Changed pixels whose output columns are closer than this are painted as one span: a span
// costs more to hand on than a few pixels cost to paint.
constexpr int kSpanGap = 16;

// Whether four levels are one (all of them v): most of a thin line's span is dark or lit
// across whole screen pixels, and four such pixels are then one colour, with no lookups.
bool OneLevel(const std::uint16_t* f, unsigned& v) {
    std::uint64_t q = 0;
    std::memcpy(&q, f, 8);
    v = f[0];
    return q == v * 0x0001000100010001ull;
}

// Four pixels of one colour; what was there compared only while nothing differed yet.
void FillFour(std::uint32_t* out, std::uint32_t colour, std::uint32_t& differ) {
    const Four v = {colour, colour, colour, colour};
    if (differ == 0) {
        Four was;
        std::memcpy(&was, out, 16);
        const Four d = was ^ v;
        differ = d[0] | d[1] | d[2] | d[3];
    }
    std::memcpy(out, &v, 16);
}

std::uint32_t* RowOf(std::uint32_t* pixels, int pitch_bytes, int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch_bytes);
}

}  // namespace

PixelRect PlacePicture(int out_w, int out_h, int screen_w, int screen_h, Scaling scaling) {
    if (scaling == Scaling::kInteger && screen_w > 0 && screen_h > 0) {
        // For each whole row height, the widest whole column width whose shape is near 4:3;
        // the largest such picture wins.
        PixelRect best;
        long long best_area = 0;
        for (int b = out_h / screen_h; b >= 1; --b) {
            const double h = static_cast<double>(b) * screen_h;
            const double most = h * 4.0 / 3.0 * (1.0 + kIntegerShapeTolerance) / screen_w;
            const double least = h * 4.0 / 3.0 * (1.0 - kIntegerShapeTolerance) / screen_w;
            const int a = std::min(out_w / screen_w, static_cast<int>(std::floor(most + 1e-9)));
            if (a < 1 || a < least - 1e-9) continue;
            const long long area = static_cast<long long>(a) * screen_w * b * screen_h;
            if (area > best_area) {
                best_area = area;
                best = Centred(out_w, out_h, a * screen_w, b * screen_h);
            }
        }
        if (best_area > 0) return best;
        // No whole multiples fit near 4:3: the picture is scaled as sharp does instead.
    }
    return FourByThree(out_w, out_h);
}

void Presenter::Axis::Build(int out_size, int screen_size, Scaling scaling) {
    const int p = out_size;
    const int n = screen_size;
    first.assign(static_cast<std::size_t>(p), 0);
    offset.assign(static_cast<std::size_t>(p) + 1, 0);
    weight.clear();
    reach_lo.assign(static_cast<std::size_t>(n), INT_MAX);
    reach_hi.assign(static_cast<std::size_t>(n), -1);
    std::vector<std::pair<int, double>> taps;
    std::vector<std::uint16_t> w;
    for (int o = 0; o < p; ++o) {
        taps.clear();
        // Integer scaling is the sharp filter at whole multiples (one tap each), and the sharp
        // filter itself where no multiples fit.
        if (scaling == Scaling::kNearest) {
            taps.emplace_back(std::min(n - 1, static_cast<int>((2LL * o + 1) * n / (2LL * p))),
                              1.0);
        } else if (p >= n) {
            // Nearest up to the smallest whole multiple at or above the size, then linear down:
            // square steps at whole sizes, even columns at all others.
            const int s = (p + n - 1) / n;
            const int m = n * s;
            const double c = (o + 0.5) * m / p - 0.5;
            const double t = std::floor(c);
            const double f = c - t;
            const int ta = std::clamp(static_cast<int>(t), 0, m - 1);
            const int tb = std::clamp(static_cast<int>(t) + 1, 0, m - 1);
            taps.emplace_back(ta / s, 1.0 - f);
            if (tb / s == ta / s)
                taps.back().second = 1.0;
            else
                taps.emplace_back(tb / s, f);
        } else {
            // Below the screen's size: the average over the output pixel's whole footprint, so
            // a line one pixel wide turns grey rather than vanishing.
            const double lo = static_cast<double>(o) * n / p;
            const double hi = static_cast<double>(o + 1) * n / p;
            for (int src = static_cast<int>(lo); src < n && src < hi; ++src) {
                const double cover = std::min(hi, src + 1.0) - std::max(lo, double(src));
                taps.emplace_back(src, cover / (hi - lo));
            }
        }
        // Weights in 256ths whose running sums round like the exact ones: they total 256.
        double sum = 0;
        int given = 0;
        w.clear();
        for (const auto& [src, part] : taps) {
            sum += part;
            const int upto = static_cast<int>(std::lround(sum * 256));
            w.push_back(static_cast<std::uint16_t>(upto - given));
            given = upto;
        }
        std::size_t lo = 0;
        std::size_t hi = w.size();
        while (lo + 1 < hi && w[lo] == 0) ++lo;
        while (hi > lo + 1 && w[hi - 1] == 0) --hi;
        first[static_cast<std::size_t>(o)] = taps[lo].first;
        for (std::size_t i = lo; i < hi; ++i) {
            weight.push_back(w[i]);
            if (w[i] == 0) continue;
            const auto src = static_cast<std::size_t>(taps[i].first);
            reach_lo[src] = std::min(reach_lo[src], o);
            reach_hi[src] = std::max(reach_hi[src], o);
        }
        offset[static_cast<std::size_t>(o) + 1] = static_cast<int>(weight.size());
    }
    identity = p == n;
    for (int o = 0; o < p && identity; ++o)
        identity = Taps(o) == 1 && first[static_cast<std::size_t>(o)] == o;
    pairs = true;
    w0.assign(static_cast<std::size_t>(p), 0);
    w1.assign(static_cast<std::size_t>(p), 0);
    for (int o = 0; o < p && pairs; ++o) {
        const auto i = static_cast<std::size_t>(offset[static_cast<std::size_t>(o)]);
        pairs = Taps(o) <= 2;
        w0[static_cast<std::size_t>(o)] = weight[i];
        if (Taps(o) == 2) w1[static_cast<std::size_t>(o)] = weight[i + 1];
    }
}

void Presenter::SetSize(int out_w, int out_h) {
    out_w = std::max(0, out_w);
    out_h = std::max(0, out_h);
    if (out_w == out_w_ && out_h == out_h_) return;
    out_w_ = out_w;
    out_h_ = out_h;
    configured_ = false;
    full_ = true;
}

void Presenter::SetScaling(Scaling scaling) {
    if (scaling == scaling_) return;
    scaling_ = scaling;
    configured_ = false;
    full_ = true;
}

void Presenter::SetPalette(Rgb foreground, Rgb background, PixelFormat format) {
    const auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    if (same(foreground, foreground_) && same(background, background_) && format == format_) return;
    foreground_ = foreground;
    background_ = background;
    format_ = format;
    configured_ = false;
    full_ = true;
}

// Each level i/256 of the phosphor over the background as a pixel. A picture smaller than the
// screen lifts the faint levels (1 - (1 - c)^k): a lone lit pixel, whose least share of an
// output pixel is `least`, still shows at a fifth of the phosphor at least, while all dark
// stays dark and all lit stays lit.
void Presenter::MakeShades(double least) {
    const double k = least < 1.0 ? std::max(1.0, std::log(0.8) / std::log(1.0 - least)) : 1.0;
    for (int i = 0; i <= 256; ++i) {
        int level = i;
        if (k > 1.0)
            level = static_cast<int>(std::lround(256.0 * (1.0 - std::pow(1.0 - i / 256.0, k))));
        const auto mix = [level](std::uint8_t fg, std::uint8_t bg) {
            return static_cast<std::uint8_t>((fg * level + bg * (256 - level) + 128) / 256);
        };
        const std::uint8_t r = mix(foreground_.r, background_.r);
        const std::uint8_t g = mix(foreground_.g, background_.g);
        const std::uint8_t b = mix(foreground_.b, background_.b);
        std::uint32_t pixel = 0;
        if (format_ == PixelFormat::kXrgb32) {
            pixel = 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
        } else {
            const std::uint8_t bytes[4] = {r, g, b, 0xFF};
            std::memcpy(&pixel, bytes, 4);
        }
        shades_[static_cast<std::size_t>(i)] = pixel;
    }
}

void Presenter::Repaint(const PixelRect& area) {
    const int x0 = std::max(0, area.x);
    const int y0 = std::max(0, area.y);
    const int x1 = std::min(out_w_, area.x + area.w);
    const int y1 = std::min(out_h_, area.y + area.h);
    if (x1 > x0 && y1 > y0) repaint_.push_back({x0, y0, x1 - x0, y1 - y0});
}

void Presenter::Configure(const Screen& screen) {
    screen_w_ = screen.width;
    screen_h_ = screen.height;
    picture_ = PlacePicture(out_w_, out_h_, screen_w_, screen_h_, scaling_);
    if (picture_.empty() || screen_w_ <= 0 || screen_h_ <= 0) picture_ = {};
    x_.Build(picture_.w, picture_.empty() ? 0 : screen_w_, scaling_);
    y_.Build(picture_.h, picture_.empty() ? 0 : screen_h_, scaling_);
    // A lone pixel's share of the output pixel that holds most of it: its area in output
    // pixels, split over at most two on each axis it is narrower than one on.
    double least = 1.0;
    if (scaling_ != Scaling::kNearest && !picture_.empty()) {
        const double fx = std::min(1.0, static_cast<double>(picture_.w) / screen_w_);
        const double fy = std::min(1.0, static_cast<double>(picture_.h) / screen_h_);
        if (fx < 1.0 || fy < 1.0) least = fx * fy / ((fx < 1.0 ? 2 : 1) * (fy < 1.0 ? 2 : 1));
    }
    MakeShades(least);
    stride_ = screen.stride;
    filtered_.assign(
        static_cast<std::size_t>(std::max(0, screen_h_)) * static_cast<std::size_t>(picture_.w), 0);
    unpacked_.assign(static_cast<std::size_t>(std::max(0, screen_w_)) + 8, 0);
    screen_spans_.assign(static_cast<std::size_t>(std::max(0, screen_h_)), {});
    copy_.assign(static_cast<std::size_t>(picture_.h), false);
    for (int oy = 1; oy < picture_.h; ++oy)
        copy_[static_cast<std::size_t>(oy)] =
            y_.Taps(oy) == 1 && y_.Taps(oy - 1) == 1 &&
            y_.first[static_cast<std::size_t>(oy)] == y_.first[static_cast<std::size_t>(oy) - 1];
    same_width_ = x_.identity && stride_ <= kMaskBytes;
    for (int oy = 0; oy < picture_.h && same_width_; ++oy) same_width_ = y_.Taps(oy) <= 2;
    if (same_width_) {
        filtered_.clear();
        MakeTables();
    } else {
        tables_.clear();
        rows_.clear();
        singles_.clear();
    }
    changed_bytes_.assign(same_width_ ? static_cast<std::size_t>(std::max(0, screen_h_)) : 0, {});
    configured_ = true;
}

const Presenter::Changes& Presenter::Present(const Screen& screen) {
    own_.resize(static_cast<std::size_t>(out_w_) * static_cast<std::size_t>(out_h_));
    return Present(screen, own_.data(), out_w_ * 4);
}

void Presenter::FilterAcross(const Screen& screen, int y, int ox0, int ox1) {
    const auto pw = static_cast<std::size_t>(picture_.w);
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

// Output row oy of the picture, columns [ox0, ox1], painted whole.
void Presenter::PaintRow(int oy, int ox0, int ox1, std::uint32_t* out) {
    if (same_width_)
        PaintSameWidth(oy, ox0, ox1, out);
    else
        PaintFiltered(oy, ox0, ox1, out);
}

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
void Presenter::PaintChangedRows(std::uint32_t* pixels, int pitch_bytes) {
    const PixelRect shown = picture_;
    const std::uint8_t* drawn = drawn_.data();
    const auto stride = static_cast<std::size_t>(stride_);
    const std::uint32_t* tables = tables_.data();
    const std::uint32_t* singles = singles_.data();
    const int partial = shown.w % 8 != 0 ? shown.w / 8 : -1;  // fewer than eight pixels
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
                // The row above takes the same screen row alone and was just painted: its
                // runs are this row's, copied and reported by growing its rectangles.
                const std::uint32_t* above = RowOf(pixels, pitch_bytes, shown.y + oy - 1) + shown.x;
                for (const int r : above_) {
                    PixelRect& span = changes_.spans[static_cast<std::size_t>(r)];
                    const int x = span.x - shown.x;
                    std::memcpy(out + x, above + x, static_cast<std::size_t>(span.w) * 4);
                    ++span.h;
                }
                if (!above_.empty()) changes_.row_hi = shown.y + oy + 1;
                continue;
            }
            const std::uint8_t* a = drawn + static_cast<std::size_t>(row.first) * stride;
            const std::uint8_t* b = row.two ? a + stride : a;
            const std::uint32_t* table = tables + row.table;
            ByteMask mask = changed_bytes_[static_cast<std::size_t>(row.first)];
            if (row.two) {
                const ByteMask& next = changed_bytes_[static_cast<std::size_t>(row.first) + 1];
                for (std::size_t w = 0; w < mask.size(); ++w) mask[w] |= next[w];
            }
            // The changed bytes painted; where colours are shared, those whose pixels did not
            // change taken out.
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
            // The runs, each joined to the runs after it within kSpanGap pixels: each grows
            // the same run of the row above down or is a rectangle of its own.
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
        done = std::max(done, last);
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
        std::size_t i = 0;
        for (; i + 4 <= span_w; i += 4) {
            unsigned v = 0;
            if (OneLevel(f + i, v)) {
                FillFour(out + i, shades_[v], differ);
                continue;
            }
            if (differ == 0)
                for (std::size_t k = i; k < i + 4; ++k) differ |= out[k] ^ shades_[f[k]];
            for (std::size_t k = i; k < i + 4; ++k) out[k] = shades_[f[k]];
        }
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
        std::size_t i = 0;
        for (; i + 4 <= span_w; i += 4) {
            unsigned v = 0;
            unsigned u = 0;
            if (OneLevel(f + i, v) && OneLevel(g + i, u)) {
                FillFour(out + i, shades_[(w0 * v + w1 * u + 128) >> 8], differ);
                continue;
            }
            for (std::size_t k = i; k < i + 4; ++k) {
                const std::uint32_t c = shades_[(w0 * f[k] + w1 * g[k] + 128) >> 8];
                if (differ == 0) differ = out[k] ^ c;
                out[k] = c;
            }
        }
        for (; i < span_w; ++i) {
            const std::uint32_t c = shades_[(w0 * f[i] + w1 * g[i] + 128) >> 8];
            differ |= out[i] ^ c;
            out[i] = c;
        }
        return differ != 0;
    }
    for (std::size_t i = 0; i < span_w; ++i) {
        unsigned sum = 0;
        for (int k = 0; k < count; ++k) sum += w[k] * f[static_cast<std::size_t>(k) * pw + i];
        const std::uint32_t v = shades_[(sum + 128) >> 8];
        differ |= out[i] ^ v;
        out[i] = v;
    }
    return differ != 0;
}

void Presenter::PaintAll(const Screen& screen, std::uint32_t* pixels, int pitch_bytes) {
    for (int y = 0; y < out_h_; ++y) std::fill_n(RowOf(pixels, pitch_bytes, y), out_w_, shades_[0]);
    drawn_ = screen.bits;
    if (!picture_.empty()) {
        if (!same_width_)
            for (int y = 0; y < screen_h_; ++y) FilterAcross(screen, y, 0, picture_.w - 1);
        for (int oy = 0; oy < picture_.h; ++oy)
            PaintRow(oy, 0, picture_.w - 1,
                     RowOf(pixels, pitch_bytes, picture_.y + oy) + picture_.x);
    }
    changes_.row_lo = 0;
    changes_.row_hi = out_h_;
    changes_.spans.assign(1, {0, 0, out_w_, out_h_});
    repaint_.clear();
    full_ = false;
}

const Presenter::Changes& Presenter::Present(const Screen& screen, std::uint32_t* pixels,
                                             int pitch_bytes) {
    changes_.spans.clear();  // keeping its room: no allocation for each picture
    changes_.row_lo = changes_.row_hi = 0;
    if (pixels == nullptr || out_w_ == 0 || out_h_ == 0) return changes_;
    if (!configured_ || screen.width != screen_w_ || screen.height != screen_h_) {
        Configure(screen);
        full_ = true;
    }
    if (full_ || drawn_.size() != screen.bits.size()) {
        PaintAll(screen, pixels, pitch_bytes);
        return changes_;
    }
    changes_.row_lo = INT_MAX;
    changes_.row_hi = INT_MIN;

    if (same_width_ && !picture_.empty()) {
        NoteChangedBytes(screen);
        PaintChangedRows(pixels, pitch_bytes);
    }

    // Across: the runs of changed bytes in each screen row, filtered into the picture's columns.
    int sy_lo = INT_MAX;
    int sy_hi = -1;
    if (!same_width_ && !picture_.empty()) {
        for (int y = 0; y < screen_h_; ++y) {
            std::vector<Span>& spans = screen_spans_[static_cast<std::size_t>(y)];
            spans.clear();
            const std::uint8_t* now = screen.Row(y);
            std::uint8_t* was = drawn_.data() + static_cast<std::size_t>(y) * screen.stride;
            if (std::memcmp(now, was, static_cast<std::size_t>(screen.stride)) == 0) continue;
            changed_rows_.push_back(y);
            for (int w = 0; w < screen.stride; w += 8) {
                // Eight bytes at a time; in a word that changed, only its changed bytes.
                const int n = std::min(8, screen.stride - w);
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
                    const int shift =
                        std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
                    const auto diff = static_cast<std::uint8_t>(changed >> shift);
                    changed &= ~(std::uint64_t{0xFF} << shift);
                    const int b = w + k;
                    // The changed pixels themselves, not their whole byte: a steep line changes
                    // one or two pixels of a byte.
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
            for (const Span& s : spans) FilterAcross(screen, y, s.lo, s.hi);
            if (!spans.empty()) {
                sy_lo = std::min(sy_lo, y);
                sy_hi = y;
            }
        }
    }

    // Down: each picture row a changed screen row reaches, painted once, by the pass of the
    // last changed screen row it takes, over the spans of all the changed rows it takes.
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
            const std::vector<Span>* spans = &own;
            for (int t = first; t < y; ++t) {
                const std::vector<Span>& other = screen_spans_[static_cast<std::size_t>(t)];
                if (other.empty()) continue;
                const std::vector<Span>& have = spans == &own ? own : union_;
                merged_.clear();
                std::size_t i = 0;
                std::size_t j = 0;
                while (i < have.size() || j < other.size()) {
                    const bool mine =
                        j == other.size() || (i < have.size() && have[i].lo <= other[j].lo);
                    const Span m = mine ? have[i++] : other[j++];
                    if (!merged_.empty() && m.lo <= merged_.back().hi + 1)
                        merged_.back().hi = std::max(merged_.back().hi, m.hi);
                    else
                        merged_.push_back(m);
                }
                std::swap(union_, merged_);
                spans = &union_;
            }
            std::uint32_t* out = RowOf(pixels, pitch_bytes, picture_.y + oy) + picture_.x;
            const bool follows = above == &own && spans == &own && above_oy == oy - 1;
            if (follows && copy_[static_cast<std::size_t>(oy)]) {
                // Rows that repeat the screen row of the picture row above: copies, changed as
                // that one, all of them at once.
                int rows = 1;
                while (oy + rows <= hi) {
                    const int next = oy + rows;
                    if (!copy_[static_cast<std::size_t>(next)]) break;
                    ++rows;
                }
                const std::uint32_t* from =
                    RowOf(pixels, pitch_bytes, picture_.y + oy - 1) + picture_.x;
                for (const Span& s : own) {
                    const auto bytes = static_cast<std::size_t>(s.hi - s.lo + 1) * 4;
                    std::uint32_t* to = out + s.lo;
                    for (int k = 0; k < rows; ++k) {
                        std::memcpy(to, from + s.lo, bytes);
                        to = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(to) +
                                                              pitch_bytes);
                    }
                }
                bool any = false;
                for (const int r : open_)
                    if (r >= 0) {
                        changes_.spans[static_cast<std::size_t>(r)].h += rows;
                        any = true;
                    }
                if (any) changes_.row_hi = picture_.y + oy + rows;
                oy += rows - 1;
                above_oy = oy;
                continue;
            }
            if (!follows) open_.assign(spans->size(), -1);
            bool any = false;
            for (std::size_t i = 0; i < spans->size(); ++i) {
                const Span& s = (*spans)[i];
                if (!PaintFiltered(oy, s.lo, s.hi, out)) {
                    open_[i] = -1;
                    continue;
                }
                any = true;
                if (open_[i] >= 0) {
                    ++changes_.spans[static_cast<std::size_t>(open_[i])].h;
                } else {
                    open_[i] = static_cast<int>(changes_.spans.size());
                    changes_.spans.push_back(
                        {picture_.x + s.lo, picture_.y + oy, s.hi - s.lo + 1, 1});
                }
            }
            if (any) {
                changes_.row_lo = std::min(changes_.row_lo, picture_.y + oy);
                changes_.row_hi = picture_.y + oy + 1;
            }
            // A union is made afresh for each row: the row after never follows it.
            above = spans == &own ? &own : nullptr;
            above_oy = oy;
        }
    }

    // What the caller drew over: the letterbox and the picture as they are.
    for (const PixelRect& r : repaint_) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            std::uint32_t* row = RowOf(pixels, pitch_bytes, y);
            const int oy = y - picture_.y;
            if (oy < 0 || oy >= picture_.h) {
                std::fill_n(row + r.x, r.w, shades_[0]);
                continue;
            }
            const int in0 = std::max(r.x, picture_.x);
            const int in1 = std::min(r.x + r.w, picture_.x + picture_.w);
            for (int x = r.x; x < std::min(in0, r.x + r.w); ++x) row[x] = shades_[0];
            for (int x = std::max(in1, r.x); x < r.x + r.w; ++x) row[x] = shades_[0];
            if (in1 > in0) PaintRow(oy, in0 - picture_.x, in1 - 1 - picture_.x, row + picture_.x);
        }
        changes_.spans.push_back(r);
        changes_.row_lo = std::min(changes_.row_lo, r.y);
        changes_.row_hi = std::max(changes_.row_hi, r.y + r.h);
    }
    repaint_.clear();
    // The bits now painted are those the next picture changes from.
    if (same_width_)
        for (const int y : changed_rows_) changed_bytes_[static_cast<std::size_t>(y)] = {};
    changed_rows_.clear();
    if (changes_.spans.empty()) changes_.row_lo = changes_.row_hi = 0;
    return changes_;
}

}  // namespace platform
