// The presenter's scaler: per axis, the screen pixels each output pixel takes and their
// weights; and the shades of the phosphor those weights give.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/picture/presenter.hpp"

namespace platform {

namespace {

using TapList = std::vector<std::pair<int, double>>;

// The screen pixels output pixel o of p takes from n, with their parts. Integer scaling is
// the sharp filter at whole multiples (one tap each), and the sharp filter itself where no
// multiples fit.
void TapsOf(int o, int p, int n, Scaling scaling, TapList& taps) {
    taps.clear();
    if (scaling == Scaling::kNearest) {
        taps.emplace_back(std::min(n - 1, static_cast<int>((2LL * o + 1) * n / (2LL * p))), 1.0);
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
        // Below the screen's size: the average over the output pixel's whole footprint, so a
        // line one pixel wide turns grey rather than vanishing.
        const double lo = static_cast<double>(o) * n / p;
        const double hi = static_cast<double>(o + 1) * n / p;
        for (int src = static_cast<int>(lo); src < n && src < hi; ++src) {
            const double cover = std::min(hi, src + 1.0) - std::max(lo, double(src));
            taps.emplace_back(src, cover / (hi - lo));
        }
    }
}

// Weights in 256ths whose running sums round like the exact ones: they total 256.
void WeightsOf(const TapList& taps, std::vector<std::uint16_t>& w) {
    double sum = 0;
    int given = 0;
    w.clear();
    for (const auto& [src, part] : taps) {
        sum += part;
        const int upto = static_cast<int>(std::lround(sum * 256));
        w.push_back(static_cast<std::uint16_t>(upto - given));
        given = upto;
    }
}

}  // namespace

void Presenter::Axis::Build(int out_size, int screen_size, Scaling scaling) {
    const int p = out_size;
    const int n = screen_size;
    first.assign(static_cast<std::size_t>(p), 0);
    offset.assign(static_cast<std::size_t>(p) + 1, 0);
    weight.clear();
    reach_lo.assign(static_cast<std::size_t>(n), INT_MAX);
    reach_hi.assign(static_cast<std::size_t>(n), -1);
    TapList taps;
    std::vector<std::uint16_t> w;
    for (int o = 0; o < p; ++o) {
        TapsOf(o, p, n, scaling, taps);
        WeightsOf(taps, w);
        // Zero weights at either end are no taps.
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
    NoteShape();
}

// Whether each output pixel is its own screen pixel, and whether each takes at most two.
void Presenter::Axis::NoteShape() {
    const int p = static_cast<int>(first.size());
    identity = p == static_cast<int>(reach_lo.size());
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
        const std::uint8_t r = mix(phosphor_.r, background_.r);
        const std::uint8_t g = mix(phosphor_.g, background_.g);
        const std::uint8_t b = mix(phosphor_.b, background_.b);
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

}  // namespace platform
