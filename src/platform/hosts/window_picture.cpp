#include "platform/hosts/window_picture.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform {
namespace {

PixelRect Centred(int window_w, int window_h, int w, int h) {
    return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

// The largest 4:3 rectangle, to the nearest pixel (so a 266 x 200 window keeps all 200 rows).
PixelRect FourByThree(int window_w, int window_h) {
    return Centred(window_w, window_h, std::min(window_w, (window_h * 8 + 3) / 6),
                   std::min(window_h, (window_w * 6 + 4) / 8));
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

}  // namespace

PixelRect PlacePicture(int window_w, int window_h, int screen_w, int screen_h, Scaling scaling) {
    if (scaling == Scaling::kInteger && screen_w > 0 && screen_h > 0) {
        // The tallest whole row height that fits, with the whole column width nearest 4:3.
        for (int b = window_h / screen_h; b >= 1; --b) {
            const double ideal = 4.0 * screen_h * b / (3.0 * screen_w);
            const int a =
                std::min(std::max(1, static_cast<int>(std::lround(ideal))), window_w / screen_w);
            if (a >= 1) return Centred(window_w, window_h, a * screen_w, b * screen_h);
        }
        // A window smaller than the screen holds no whole multiple: it is scaled down instead.
    }
    return FourByThree(window_w, window_h);
}

PixelRect DefaultWindow(int screen_w, int screen_h, int usable_w, int usable_h, int scale) {
    if (scale > 0) return {0, 0, screen_h * scale * 4 / 3, screen_h * scale};
    const int k =
        std::max(1, std::min(usable_h * 9 / 10 / screen_h, usable_w * 9 / 10 * 3 / 4 / screen_h));
    int h = k * screen_h;
    int w = h * 4 / 3;
    // Below the screen's own width columns merge: take the full width where the display has room.
    if (w < screen_w && screen_w <= usable_w && screen_w * 3 / 4 <= usable_h) {
        w = screen_w;
        h = screen_w * 3 / 4;
    }
    if (h > usable_h) {
        h = usable_h;
        w = h * 4 / 3;
    }
    return {0, 0, std::max(w, 1), std::max(h, 1)};
}

void PictureScaler::Axis::Build(int window_size, int screen_size, Scaling scaling) {
    const int p = window_size;
    const int n = screen_size;
    first.assign(static_cast<std::size_t>(p), 0);
    offset.assign(static_cast<std::size_t>(p) + 1, 0);
    weight.clear();
    reach_lo.assign(static_cast<std::size_t>(n), INT_MAX);
    reach_hi.assign(static_cast<std::size_t>(n), -1);
    std::vector<std::pair<int, double>> taps;
    for (int o = 0; o < p; ++o) {
        taps.clear();
        // Integer scaling is the sharp filter at whole multiples (one tap each), and so
        // averages, rather than drops, columns in a window too small for any multiple.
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
            // Below the screen's size: the average over the window pixel's whole footprint, so a
            // line one pixel wide turns grey rather than vanishing.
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
        std::vector<std::uint16_t> w;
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
}

void PictureScaler::Configure(int window_w, int window_h, int screen_w, int screen_h,
                              Scaling scaling, const Shades& shades) {
    window_w_ = window_w;
    window_h_ = window_h;
    screen_w_ = screen_w;
    screen_h_ = screen_h;
    shades_ = shades;
    picture_ = PlacePicture(window_w, window_h, screen_w, screen_h, scaling);
    if (picture_.empty() || screen_w <= 0 || screen_h <= 0) picture_ = {};
    x_.Build(picture_.w, screen_w, scaling);
    y_.Build(picture_.h, screen_h, scaling);
    filtered_.assign(static_cast<std::size_t>(screen_h) * static_cast<std::size_t>(picture_.w), 0);
    unpacked_.assign(static_cast<std::size_t>(screen_w) + 8, 0);
    full_ = true;
}

PixelRect PictureScaler::Draw(const Screen& screen, std::uint32_t* pixels, int pitch_bytes) {
    if (screen.width != screen_w_ || screen.height != screen_h_ || pixels == nullptr) return {};
    const auto row_of = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                static_cast<std::ptrdiff_t>(y) * pitch_bytes);
    };
    const bool full = full_ || drawn_.size() != screen.bits.size();
    if (full) {
        // The letterbox, once per size.
        for (int y = 0; y < window_h_; ++y) std::fill_n(row_of(y), window_w_, shades_[0]);
        drawn_ = screen.bits;
        full_ = false;
    }

    // The screen bytes that differ from those drawn last.
    int sy0 = INT_MAX, sy1 = -1, b0 = INT_MAX, b1 = -1;
    for (int y = 0; y < screen_h_; ++y) {
        const std::uint8_t* now = screen.Row(y);
        std::uint8_t* was = drawn_.data() + static_cast<std::size_t>(y) * screen.stride;
        if (!full && std::memcmp(now, was, static_cast<std::size_t>(screen.stride)) == 0) continue;
        int lo = 0;
        int hi = screen.stride - 1;
        if (!full) {
            while (now[lo] == was[lo]) ++lo;
            while (now[hi] == was[hi]) --hi;
            const int changed = hi - lo + 1;
            std::memcpy(was + lo, now + lo, static_cast<std::size_t>(changed));
        }
        sy0 = std::min(sy0, y);
        sy1 = y;
        b0 = std::min(b0, lo);
        b1 = std::max(b1, hi);
    }
    if (sy1 < 0 || picture_.empty())
        return full ? PixelRect{0, 0, window_w_, window_h_} : PixelRect{};
    const int sx0 = b0 * 8;
    const int sx1 = std::min(screen_w_ - 1, b1 * 8 + 7);

    // The window columns and rows those pixels reach.
    int ox0 = INT_MAX, ox1 = -1, oy0 = INT_MAX, oy1 = -1;
    for (int x = sx0; x <= sx1; ++x) {
        ox0 = std::min(ox0, x_.reach_lo[static_cast<std::size_t>(x)]);
        ox1 = std::max(ox1, x_.reach_hi[static_cast<std::size_t>(x)]);
    }
    for (int y = sy0; y <= sy1; ++y) {
        oy0 = std::min(oy0, y_.reach_lo[static_cast<std::size_t>(y)]);
        oy1 = std::max(oy1, y_.reach_hi[static_cast<std::size_t>(y)]);
    }
    if (ox1 < 0 || oy1 < 0) return full ? PixelRect{0, 0, window_w_, window_h_} : PixelRect{};

    // Across: each changed row filtered into the window's columns.
    const auto pw = static_cast<std::size_t>(picture_.w);
    const int src_lo = x_.first[static_cast<std::size_t>(ox0)];
    const int src_hi =
        x_.first[static_cast<std::size_t>(ox1)] +
        (x_.offset[static_cast<std::size_t>(ox1) + 1] - x_.offset[static_cast<std::size_t>(ox1)]) -
        1;
    for (int y = sy0; y <= sy1; ++y) {
        const std::uint8_t* row = screen.Row(y);
        for (int b = src_lo / 8; b <= src_hi / 8; ++b)
            std::memcpy(unpacked_.data() + static_cast<std::size_t>(b) * 8,
                        kUnpack.bytes[row[b]].data(), 8);
        std::uint16_t* out = filtered_.data() + static_cast<std::size_t>(y) * pw;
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

    // Down: window rows from the filtered rows, through the shades.
    const int columns = ox1 - ox0 + 1;
    const auto width = static_cast<std::size_t>(columns);
    for (int oy = oy0; oy <= oy1; ++oy) {
        const auto o = static_cast<std::size_t>(oy);
        std::uint32_t* out = row_of(picture_.y + oy) + picture_.x + ox0;
        const int count = y_.offset[o + 1] - y_.offset[o];
        const std::uint16_t* w = y_.weight.data() + y_.offset[o];
        const std::uint16_t* f = filtered_.data() + static_cast<std::size_t>(y_.first[o]) * pw +
                                 static_cast<std::size_t>(ox0);
        if (count == 1) {
            if (oy > oy0 && y_.offset[o] - y_.offset[o - 1] == 1 &&
                y_.first[o - 1] == y_.first[o]) {
                // The same screen row as the window row above: a copy.
                std::memcpy(out, row_of(picture_.y + oy - 1) + picture_.x + ox0, width * 4);
                continue;
            }
            for (std::size_t i = 0; i < width; ++i) out[i] = shades_[f[i]];
            continue;
        }
        for (std::size_t i = 0; i < width; ++i) {
            unsigned sum = 0;
            for (int k = 0; k < count; ++k) sum += w[k] * f[static_cast<std::size_t>(k) * pw + i];
            out[i] = shades_[(sum + 128) >> 8];
        }
    }
    if (full) return {0, 0, window_w_, window_h_};
    return {picture_.x + ox0, picture_.y + oy0, ox1 - ox0 + 1, oy1 - oy0 + 1};
}

}  // namespace platform
