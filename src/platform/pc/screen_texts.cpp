// The record of the texts on the screen. It holds a few dozen runs (the panel's captions), and
// a drawing call looks only at the runs whose box meets what it drew, so a figure's lines cost
// nothing and a bar or an image put a short scan.
#include "platform/pc/screen_texts.hpp"

#include "platform/pc/font.hpp"

namespace platform {
namespace {

constexpr int kCell = 8;

bool Blank(unsigned char c) {
    for (int r = 0; r < kCell; ++r)
        if (GlyphRow(c, r) != 0) return false;
    return true;
}

bool AllBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return Blank(static_cast<unsigned char>(c)); });
}

bool Meets(const TextRun& run, int left, int upper, int right, int lower) {
    return run.x <= right && run.Right() >= left && run.y <= lower && run.Bottom() >= upper;
}

// Floor division by a cell's width, for coordinates left of a run.
int Cells(int pixels) { return pixels >= 0 ? pixels / kCell : -((-pixels + kCell - 1) / kCell); }

}  // namespace

bool ScreenTexts::Erase(int left, int upper, int right, int lower) {
    bool erased = false;
    for (std::size_t i = 0; i < runs_.size();) {
        TextRun& run = runs_[i];
        if (!Meets(run, left, upper, right, lower)) {
            ++i;
            continue;
        }
        // Cells first to last meet the rectangle's columns.
        const int count = static_cast<int>(run.text.size());
        const int first = std::max(0, Cells(left - run.x));
        const int last = std::min(count - 1, Cells(right - run.x));
        std::vector<TextRun> pieces;
        if (first > 0) pieces.push_back({run.text.substr(0, first), run.x, run.y});
        if (last < count - 1)
            pieces.push_back({run.text.substr(last + 1), run.x + kCell * (last + 1), run.y});
        std::erase_if(pieces, [](const TextRun& piece) { return AllBlank(piece.text); });
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(i));
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin(), pieces.end());
        i += pieces.size();
        erased = true;
    }
    return erased;
}

void ScreenTexts::Drawn(int x, int y, std::string_view text, std::uint8_t ink, int width,
                        int height) {
    if (text.empty()) return;
    bool changed = false;
    const int right = x + kCell * static_cast<int>(text.size()) - 1;
    const bool meets_any = std::any_of(runs_.begin(), runs_.end(), [&](const TextRun& run) {
        return Meets(run, x, y, right, y + kCell - 1);
    });
    // A blank cell sets no pixel, so what lies under it still reads.
    if (meets_any) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (Blank(static_cast<unsigned char>(text[i]))) continue;
            const int cx = x + kCell * static_cast<int>(i);
            changed |= Erase(cx, y, cx + kCell - 1, y + kCell - 1);
        }
    }
    if (ink != 0 && y + kCell > 0 && y < height) {
        // The cells that reach the screen.
        const int count = static_cast<int>(text.size());
        int lo = 0;
        while (lo < count && x + kCell * lo + kCell - 1 < 0) ++lo;
        int hi = count;
        while (hi > lo && x + kCell * (hi - 1) >= width) --hi;
        const std::string_view seen =
            text.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
        if (!seen.empty() && !AllBlank(seen)) {
            runs_.push_back({std::string(seen), x + kCell * lo, y});
            changed = true;
        }
    }
    if (changed) ++version_;
}

void ScreenTexts::Covered(int left, int upper, int right, int lower) {
    if (Erase(left, upper, right, lower)) ++version_;
}

}  // namespace platform
