/*
 * Draws the parts of the screen around the view and the helpers they are built from. Most
 * positions are taken from the corners of View, so it must be set first. The helpers share the
 * graphics library's current colour: ClearRect leaves it at 0 and DrawFrame at 1, so a box is
 * cleared first, then framed, then written on.
 */
#include "panel/panel.hpp"

#include "platform/pc/graph.hpp"
#include "platform/pc/runtime.hpp"
#include "shell/rotation_keys.hpp"

using platform::Narrow;

void SetRect(Rect& rect, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    rect.x1 = x1;
    rect.y1 = y1;
    rect.x2 = x2;
    rect.y2 = y2;
}

void DrawFrame(const Rect& rect) {
    setcolor(1);
    rectangle(rect.x1, rect.y1, rect.x2, rect.y2);
}

// bar3d outlines in the current colour and fills with the fill colour, so both are set to 0 to
// wipe the border along with the inside.
void ClearRect(const Rect& rect) {
    setcolor(0);
    setfillstyle(SolidPattern, 0);
    bar3d(rect.x1, rect.y1, rect.x2, rect.y2, 0, false);
}

void WriteCentered(std::int16_t y, const std::string& text) {
    const auto w = Narrow<std::uint16_t>(textwidth(text));
    // With x1 = 10, x2 = 310 and a text 100 wide, x = (320 - 100) / 2 = 110.
    const std::int32_t x = (static_cast<std::int32_t>(View.x1) + View.x2 - w) / 2;
    outtextxy(Narrow<std::int16_t>(x), y, text);
}

void DrawKeyCap(std::int16_t x, std::int16_t y, const std::string& key, const std::string& label) {
    // The cap has room for one key character and a three-letter plane name.
    const std::string k = key.substr(0, 1);
    const std::string l = label.substr(0, 3);
    // Drawn in whatever colour is current and over whatever is there, unlike DrawButton.
    rectangle(x, y, x + 40, y + 20);
    outtextxy(Narrow<std::int16_t>(x + 15), Narrow<std::int16_t>(y + 2), k);
    outtextxy(Narrow<std::int16_t>(x + 10), Narrow<std::int16_t>(y + 11), l);
}

void DrawButton(std::int16_t x, std::int16_t y, const std::string& key,
                const std::string& caption) {
    Rect r;
    SetRect(r, x, y, Narrow<std::int16_t>(x + 120), Narrow<std::int16_t>(y + 20));
    ClearRect(r);
    DrawFrame(r);
    const std::uint16_t h = Narrow<std::uint16_t>(textwidth(key)) / 2;
    // Centres the key on the button, 120 wide: a key 24 wide starts at x + 48.
    const std::int32_t kx = static_cast<std::int32_t>(x) + 60 - h;
    outtextxy(Narrow<std::int16_t>(kx), Narrow<std::int16_t>(y + 2), key);
    outtextxy(Narrow<std::int16_t>(x + 10), Narrow<std::int16_t>(y + 11), caption);
}

void DrawRecordButton(const std::string& caption) {
    DrawButton(Narrow<std::int16_t>(View.x1 + 130), Narrow<std::int16_t>(View.y2 + 20), "X",
               caption);
}

void DrawStartRecordButton() { DrawRecordButton("Start Record"); }

// The empty caption still redraws the whole button, so the old caption goes and the key stays.
void DrawRecordBlank() { DrawRecordButton(""); }

void DrawPlayBackButton() {
    DrawButton(Narrow<std::int16_t>(View.x1 + 260), Narrow<std::int16_t>(View.y2 + 20), "C",
               "  Play Back  ");
}

void DrawPlayBackBlank() {
    DrawButton(Narrow<std::int16_t>(View.x1 + 260), Narrow<std::int16_t>(View.y2 + 20), "C", "");
}

void DrawControlPanel() {
    // The first row's keys turn each plane the positive way, the second row's the other way.
    for (std::size_t i = 0; i < 6; ++i) {
        const RotationKey& first = RotationKeyTable[i];
        // The table's second six entries pair with its first six, one column each.
        const RotationKey& second = RotationKeyTable[i + 6];
        const int n = static_cast<int>(i) + 1;
        DrawKeyCap(Narrow<std::int16_t>(View.x2 + 20 + 45 * n), 50, std::string(1, first.key),
                   PlaneLabel(first));
        DrawKeyCap(Narrow<std::int16_t>(View.x2 + 30 + 45 * n), 75, std::string(1, second.key),
                   PlaneLabel(second));
    }
    outtextxy(Narrow<std::int16_t>(View.x2 + 80), 100, "Rotation keys");
    DrawButton(View.x1, Narrow<std::int16_t>(View.y2 + 20), "Z", "  Reset Cube");
    DrawButton(View.x1, 5, "Esc", "End Program!");
    DrawStartRecordButton();
    DrawPlayBackButton();
    DrawButton(Narrow<std::int16_t>(View.x1 + 390), Narrow<std::int16_t>(View.y2 + 20), "V",
               "   Quenlor");
}
