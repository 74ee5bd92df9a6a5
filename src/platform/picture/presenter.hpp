#pragma once
// The picture the user sees, for every host: from the packed two-colour screen, the phosphor
// colour, the scaling mode and an output size in device pixels, the very pixels to show, and
// which of them changed since the last picture. Plain C++, so the page runs it too.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/phosphor.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

enum class Scaling {
    kSharp,    // whole-multiple nearest prescale, then linear down; area average below native
    kNearest,  // nearest neighbour
    kInteger,  // whole multiples on each axis near 4:3, letterboxed; sharp where none fits
};

// The modes by the names the command line and the page use; the first is the default.
struct ScalingName {
    std::string_view name;
    Scaling scaling;
};
inline constexpr std::array kScalings{
    ScalingName{"sharp", Scaling::kSharp},
    ScalingName{"nearest", Scaling::kNearest},
    ScalingName{"integer", Scaling::kInteger},
};
// Empty when no mode has that name.
constexpr const Scaling* ScalingByName(std::string_view name) {
    for (const ScalingName& s : kScalings)
        if (s.name == name) return &s.scaling;
    return nullptr;
}

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// How far a picture's shape may stray from 4:3 in integer mode: 10 %.
inline constexpr double kIntegerShapeTolerance = 0.10;

// Where the picture of a screen_w x screen_h mode stands in an output: the largest centred
// 4:3 rectangle; for kInteger the largest whole multiples (one per axis) whose shape is within
// kIntegerShapeTolerance of 4:3, or the 4:3 rectangle when no such multiples fit.
PixelRect PlacePicture(int out_w, int out_h, int screen_w, int screen_h, Scaling scaling);
// Whether kInteger has whole multiples to show in such an output (else it shows sharp).
bool WholeMultiplesFit(int out_w, int out_h, int screen_w, int screen_h);

// What a 32-bit pixel holds: XRGB as one word (0xFFRRGGBB, SDL's XRGB8888 and ARGB8888), or
// the bytes R, G, B, A in memory (a canvas's ImageData).
enum class PixelFormat { kXrgb32, kRgba32 };

class Presenter {
  public:
    // What the last Present changed: the output rows [row_lo, row_hi) that differ from the
    // picture before, and rectangles covering every changed pixel (none outside those rows).
    struct Changes {
        int row_lo = 0, row_hi = 0;
        std::vector<PixelRect> spans;
        bool empty() const { return spans.empty(); }
    };

    // Each of these makes the next Present paint the whole output.
    void SetSize(int out_w, int out_h);
    void SetScaling(Scaling scaling);
    // The phosphor over the background (black by default) and how pixels are laid out.
    void SetPhosphor(Rgb foreground, Rgb background = {0, 0, 0},
                     PixelFormat format = PixelFormat::kXrgb32);

    // Paints into the presenter's own buffer (pixels(), out_w x out_h, no padding).
    const Changes& Present(const Screen& screen);
    // Paints into the caller's pixels, which must hold what the last Present into them left
    // (or call Invalidate); an overlay drawn on them after is taken away with Repaint.
    const Changes& Present(const Screen& screen, std::uint32_t* pixels, int pitch_bytes);
    // The next Present paints the whole output again (the caller's pixels were lost).
    void Invalidate() { full_ = true; }
    // The next Present paints this part of the output again and reports it changed: what the
    // caller drew over it (a message) goes, and the picture comes back.
    void Repaint(const PixelRect& area);

    const std::uint32_t* pixels() const { return own_.data(); }
    int width() const { return out_w_; }
    int height() const { return out_h_; }
    const PixelRect& picture() const { return picture_; }
    const Changes& changes() const { return changes_; }

  private:
    // One axis: for each output coordinate the screen coordinates it takes and their weights
    // (in 256ths, summing to 256), and for each screen coordinate the output span it reaches.
    struct Axis {
        std::vector<int> first;   // first screen coordinate of each output coordinate
        std::vector<int> offset;  // into weight, one more entry than output coordinates
        std::vector<std::uint16_t> weight;
        std::vector<int> reach_lo, reach_hi;  // output span of each screen coordinate
        // Where no output coordinate takes more than two (enlarging): both weights of each,
        // the second 0 for one, so the filter runs without a loop.
        bool identity = false;  // each output coordinate is its screen coordinate
        bool pairs = false;
        std::vector<std::uint16_t> w0, w1;
        void Build(int out_size, int screen_size, Scaling scaling);
        void NoteShape();
        int Taps(int o) const {
            return offset[static_cast<std::size_t>(o) + 1] - offset[static_cast<std::size_t>(o)];
        }
    };
    struct Span {  // output columns [lo, hi], within the picture
        int lo, hi;
        friend bool operator==(const Span&, const Span&) = default;
    };

    void Configure(const Screen& screen);
    void MakeShades(double least);
    void MakeTables();
    void PaintAll(const Screen& screen, std::uint32_t* pixels, int pitch_bytes);
    void FilterAcross(const Screen& screen, int y, int ox0, int ox1);
    void PaintRow(int oy, int ox0, int ox1, std::uint32_t* out);
    void PaintSameWidth(int oy, int ox0, int ox1, std::uint32_t* out);
    bool PaintFiltered(int oy, int ox0, int ox1, std::uint32_t* out);
    void NoteChangedBytes(const Screen& screen);
    std::pair<int, int> FilterChangedAcross(const Screen& screen);
    void NoteChangedSpans(const std::uint8_t* now, std::uint8_t* was, int stride,
                          std::vector<Span>& spans);
    void PaintChangedDown(int sy_lo, int sy_hi, std::uint32_t* pixels, int pitch_bytes);
    const std::vector<Span>* SpansOfRowsFrom(int first, int y);
    int CopyRepeatedRows(const std::vector<Span>& own, int oy, int hi, std::uint32_t* out,
                         int pitch_bytes);
    void PaintRowSpans(const std::vector<Span>& spans, int oy, std::uint32_t* out);
    void RepaintCovered(std::uint32_t* pixels, int pitch_bytes);
    void PaintChangedRows(std::uint32_t* pixels, int pitch_bytes);
    struct SameWidthRow;
    void CopyRowAbove(const std::uint32_t* above, std::uint32_t* out, int oy);

    int out_w_ = 0, out_h_ = 0;
    Scaling scaling_ = Scaling::kSharp;
    Rgb phosphor_ = kPhosphors.front().colour;
    Rgb background_ = {0, 0, 0};
    PixelFormat format_ = PixelFormat::kXrgb32;
    std::array<std::uint32_t, 257> shades_{};  // i/256 of the phosphor over the background
    bool full_ = true;
    bool configured_ = false;
    int screen_w_ = 0, screen_h_ = 0;
    PixelRect picture_;
    Axis x_, y_;
    std::vector<std::uint32_t> own_;
    std::vector<PixelRect> repaint_;
    std::vector<std::uint8_t> drawn_;  // the screen bits last painted from
    std::vector<int> changed_rows_;    // the screen rows in which they differ
    // The changes reported for the output row above (indices, left to right), which the
    // same run of the next row grows, and those of the row being painted.
    std::vector<int> above_, here_;
    // Per screen row, a bit for each byte whose bits changed (byte i at bit i % 64 of word
    // i / 64); a picture is painted as wide as the screen only from rows of at most
    // kMaskBytes bytes.
    static constexpr int kMaskBytes = 128;
    using ByteMask = std::array<std::uint64_t, kMaskBytes / 64>;
    std::vector<ByteMask> changed_bytes_;
    int stride_ = 0;
    // As wide as the screen, each output row from one or two screen rows: painted from the
    // bits, with no rows filtered across.
    bool same_width_ = false;
    // Then, per distinct pair of weights down, the colours of four pixels by a nibble of each
    // screen row (256 x 4 words), and per picture row how it is painted.
    std::vector<std::uint32_t> tables_;
    struct SameWidthRow {
        std::size_t table = 0;  // where its table starts
        int first = 0;          // the first screen row it takes
        bool two = false;       // it takes the next one too
        bool copy = false;      // as copy_
        // Its table's colours differ wherever its bits do: a changed byte is changed pixels,
        // with no comparing with what was there.
        bool exact = false;
    };
    std::vector<SameWidthRow> rows_;
    ByteMask ChangedBytesOf(const SameWidthRow& row) const;
    void PaintChangedBytes(const SameWidthRow& row, ByteMask& mask, std::uint32_t* out);
    void ReportRuns(const ByteMask& mask, int oy);
    // The eight pixels of each screen byte, dark or lit, for the rows taking one screen row.
    std::vector<std::uint32_t> singles_;
    std::vector<std::uint16_t> filtered_;  // each screen row filtered across, picture wide
    // Filtering across where each output column takes at most two screen pixels: per nibble
    // of a screen row (four pixels), the first output column whose first pixel lies in it
    // (one more entry than nibbles), and those columns' levels for each value of its four bits
    // and the pixel after them: 32 rows of them, from 32 x its first column.
    std::vector<int> nibble_column_;
    std::vector<std::uint16_t> nibble_levels_;
    void MakeNibbleLevels();
    std::vector<std::uint8_t> unpacked_;           // one screen row, a byte a pixel
    std::vector<std::vector<Span>> screen_spans_;  // per screen row, output columns it changed
    std::vector<bool> copy_;            // per picture row: it repeats the screen row above it
    std::vector<Span> union_, merged_;  // the spans of a row taking several changed rows
    std::vector<int> open_;             // per span of the row above: the change it grew, or -1
    Changes changes_;
};

}  // namespace platform
