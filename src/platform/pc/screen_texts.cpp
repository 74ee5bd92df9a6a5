// The record of the texts on the screen. It holds a few dozen runs (the panel's captions), and
// a drawing call looks only at the runs whose box meets what it drew, so a figure's lines cost
// nothing and a bar or an image put a short scan.
#include "platform/pc/screen_texts.hpp"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "platform/pc/font.hpp"

namespace platform {
namespace {

constexpr int kCell = TextRun::kCell;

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

// Blank pixels between two spans, or a negative number when they overlap.
int Gap(int first, int last, int other_first, int other_last) {
    return std::max(first, other_first) - std::min(last, other_last) - 1;
}

bool Near(const TextRun& a, const TextRun& b) {
    return Gap(a.x, a.Right(), b.x, b.Right()) < ScreenTexts::kNearAcross &&
           Gap(a.y, a.Bottom(), b.y, b.Bottom()) < ScreenTexts::kNearDown;
}

}  // namespace

std::vector<TextRun> ScreenTexts::InReadingOrder() const {
    const std::size_t count = runs_.size();
    // Each run's block, named by one of its runs.
    std::vector<std::size_t> block(count);
    std::iota(block.begin(), block.end(), std::size_t{0});
    const auto name = [&block](std::size_t i) {
        while (block[i] != i) i = block[i] = block[block[i]];
        return i;
    };
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if (Near(runs_[i], runs_[j])) block[name(j)] = name(i);
    std::vector<std::size_t> of(count);
    std::vector<int> top(count, 0);
    std::vector<int> left(count, 0);
    std::vector<bool> seen(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t b = of[i] = name(i);
        top[b] = seen[b] ? std::min(top[b], runs_[i].y) : runs_[i].y;
        left[b] = seen[b] ? std::min(left[b], runs_[i].x) : runs_[i].x;
        seen[b] = true;
    }

    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        const std::size_t a = of[i];
        const std::size_t b = of[j];
        if (a != b) return std::tie(top[a], left[a], a) < std::tie(top[b], left[b], b);
        return std::tie(runs_[i].y, runs_[i].x) < std::tie(runs_[j].y, runs_[j].x);
    });
    std::vector<TextRun> joined;
    for (const std::size_t i : order) {
        const TextRun& run = runs_[i];
        if (!joined.empty() && joined.back().y == run.y && joined.back().Right() + 1 == run.x)
            joined.back().text += run.text;
        else
            joined.push_back(run);
    }
    return joined;
}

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
