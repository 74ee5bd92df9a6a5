// The presenter's calls: its size, scaling and phosphor, the placing of the picture, and
// Present, which paints the whole picture or only what changed, by the filtered path
// (presenter_filter.cpp) or, as wide as the screen, the same-width path
// (presenter_same_width.cpp), then paints back what a host drew over.
#include "platform/picture/presenter.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/picture/presenter_pixels.hpp"

namespace platform {
namespace {

using pixels::Four;
using pixels::kSpanGap;
using pixels::RowOf;

PixelRect Centred(int out_w, int out_h, int w, int h) {
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The largest 4:3 rectangle, to the nearest pixel (so a 266 x 200 output keeps all 200 rows).
PixelRect FourByThree(int out_w, int out_h) {
    return Centred(out_w, out_h, std::min(out_w, (out_h * 8 + 3) / 6),
                   std::min(out_h, (out_w * 6 + 4) / 8));
}

// For each whole row height, the widest whole column width whose shape is near 4:3; the
// largest such picture wins. Empty when none fits.
PixelRect WholeMultiples(int out_w, int out_h, int screen_w, int screen_h) {
    PixelRect best;
    if (screen_w <= 0 || screen_h <= 0) return best;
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
    return best;
}

}  // namespace

bool WholeMultiplesFit(int out_w, int out_h, int screen_w, int screen_h) {
    return !WholeMultiples(out_w, out_h, screen_w, screen_h).empty();
}

PixelRect PlacePicture(int out_w, int out_h, int screen_w, int screen_h, Scaling scaling) {
    if (scaling == Scaling::kInteger) {
        const PixelRect whole = WholeMultiples(out_w, out_h, screen_w, screen_h);
        if (!whole.empty()) return whole;
        // No whole multiples fit near 4:3: the picture is scaled as sharp does instead.
    }
    return FourByThree(out_w, out_h);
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

void Presenter::SetPhosphor(Rgb foreground, Rgb background, PixelFormat format) {
    const auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    if (same(foreground, phosphor_) && same(background, background_) && format == format_) return;
    phosphor_ = foreground;
    background_ = background;
    format_ = format;
    configured_ = false;
    full_ = true;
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
    MakeNibbleLevels();
    configured_ = true;
}

const Presenter::Changes& Presenter::Present(const Screen& screen) {
    own_.resize(static_cast<std::size_t>(out_w_) * static_cast<std::size_t>(out_h_));
    return Present(screen, own_.data(), out_w_ * 4);
}

// Output row oy of the picture, columns [ox0, ox1], painted whole.
void Presenter::PaintRow(int oy, int ox0, int ox1, std::uint32_t* out) {
    if (same_width_)
        PaintSameWidth(oy, ox0, ox1, out);
    else
        PaintFiltered(oy, ox0, ox1, out);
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
    if (!picture_.empty() && same_width_) {
        NoteChangedBytes(screen);
        PaintChangedRows(pixels, pitch_bytes);
    } else if (!picture_.empty()) {
        const auto [sy_lo, sy_hi] = FilterChangedAcross(screen);
        PaintChangedDown(sy_lo, sy_hi, pixels, pitch_bytes);
    }
    RepaintCovered(pixels, pitch_bytes);
    // The bits now painted are those the next picture changes from.
    if (same_width_)
        for (const int y : changed_rows_) changed_bytes_[static_cast<std::size_t>(y)] = {};
    changed_rows_.clear();
    if (changes_.spans.empty()) changes_.row_lo = changes_.row_hi = 0;
    return changes_;
}

// What the caller drew over: the letterbox and the picture as they are.
void Presenter::RepaintCovered(std::uint32_t* pixels, int pitch_bytes) {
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
}

}  // namespace platform
