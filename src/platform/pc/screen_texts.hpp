#pragma once
// The texts the graphics library has drawn that still stand on the screen, kept beside the
// pixels for a host that reads the screen out (the page, to a screen reader). The drawing calls
// keep it: text adds a run, and whatever replaces a rectangle's pixels wholesale (a bar, an
// image put, a new mode; text over text) removes the characters whose cells it touches. Lines
// and outlines, one pixel wide, leave a text standing: letters crossed by a line still read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One text as drawn: its characters in kCell x kCell cells from (x, y), left to right.
struct TextRun {
    static constexpr int kCell = 8;  // the font's

    std::string text;
    int x = 0;
    int y = 0;

    int Right() const { return x + kCell * static_cast<int>(text.size()) - 1; }
    int Bottom() const { return y + kCell - 1; }
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

class ScreenTexts {
  public:
    // `text` drawn with its first cell's top-left corner at (x, y) in ink 0 or 1 on a screen
    // `width` x `height`. The characters under its lit cells go; in ink 1 it stands from now
    // on, as far as its cells reach the screen.
    void Drawn(int x, int y, std::string_view text, std::uint8_t ink, int width, int height);
    // Every pixel from (left, upper) to (right, lower), both included, replaced: the characters
    // whose cells it touches go; a run keeps the rest, in one or two pieces.
    void Covered(int left, int upper, int right, int lower);
    void Clear() {
        if (runs_.empty()) return;
        runs_.clear();
        ++version_;
    }

    // In drawing order.
    const std::vector<TextRun>& runs() const { return runs_; }
    // Bumped by every change, so a reader can tell the texts are new.
    std::uint64_t version() const { return version_; }

    // By blocks: texts that stand near each other (less than `kNearAcross` of blank between
    // their boxes across and `kNearDown` down, through any chain of such) read together, so a
    // box drawn beside a column is not read into its rows. Blocks go by their top edge, then
    // left edge; within one, top to bottom, then left to right. A run that goes on where the
    // one before it on its row ends (outtext after outtext) is joined to it. Runs only when a
    // host reads the screen, never on a drawing call.
    std::vector<TextRun> InReadingOrder() const;

    // A row of buttons stands about four cells apart, a box beside a column ten or more; a
    // box's lines are a cell and a half apart, the lines of two separate things two and a half
    // or more.
    static constexpr int kNearAcross = 6 * TextRun::kCell;
    static constexpr int kNearDown = 2 * TextRun::kCell;

  private:
    // Removes the characters whose cells meet the rectangle; whether any went.
    bool Erase(int left, int upper, int right, int lower);

    std::vector<TextRun> runs_;
    std::uint64_t version_ = 0;
};

}  // namespace platform
