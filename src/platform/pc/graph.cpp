// The graphics calls over the card's state (GraphState) and its screen. What they draw is
// worked out in the raster files (raster.hpp); every drawing call bumps
// Screen::version, by which a host knows there is something new to show.
#include "platform/pc/graph.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/pc/machine.hpp"
#include "platform/pc/raster.hpp"

using platform::TheMachine;
using platform::raster::Line;

namespace {

// The drivers built in: each runs one mode, on the adapters that have it, and takes its
// bytes from the pool at initgraph (the driver itself and its buffers).
struct DriverMode {
    int driver;
    int mode;
    int width, height;
    std::uint16_t bytes;
    std::array<int, 3> adapters;  // the fitted adapters it runs on (0: none)
};
constexpr DriverMode kDriverModes[] = {
    {CGA, 4, 640, 200, 10349, {CGA, EGA, VGA}},
    {Hercules, 0, 720, 348, 10221, {Hercules, 0, 0}},
};

// The machine never moves: it is looked up once, not at every drawing call.
platform::Machine& M() {
    static platform::Machine& machine = TheMachine();
    return machine;
}
platform::GraphState& G() { return M().graph; }
platform::Screen& S() { return M().screen; }

std::uint8_t Ink(int color) { return color != 0 ? 1 : 0; }

void Touch() { ++S().version; }

}  // namespace

void detectgraph(int& driver, int& mode) {
    driver = TheMachine().config.adapter_driver;
    mode = TheMachine().config.adapter_mode;
}

// The library's signature, in which initgraph may hand back the driver and mode it used.
// cppcheck-suppress constParameter
void initgraph(int& driver, int& mode, const std::string& /*driver_directory*/) {
    // Our drivers are built in, so the directory is never searched.
    auto& m = TheMachine();
    auto& g = m.graph;
    const int fitted = m.config.adapter_driver;
    if (driver < 0 || fitted < 0) {
        g.result = NoAdapterFound;
        return;
    }
    const auto* it = std::find_if(std::begin(kDriverModes), std::end(kDriverModes),
                                  [&](const DriverMode& d) { return d.driver == driver; });
    if (it == std::end(kDriverModes)) {
        g.result = NoDriverForAdapter;
        return;
    }
    const DriverMode& d = *it;
    if (mode != d.mode) {
        g.result = NoSuchMode;
        return;
    }
    if (std::find(d.adapters.begin(), d.adapters.end(), fitted) == d.adapters.end()) {
        g.result = NoAdapterFound;
        return;
    }
    std::uint8_t* block = m.pool.Take(d.bytes);
    if (block == nullptr) {
        g.result = NoMemoryForDriver;
        return;
    }
    const std::string refusal = m.host->OpenScreen(d.width, d.height);
    if (!refusal.empty()) {
        m.pool.GiveBack(block, d.bytes);
        g.host_message = refusal;
        g.result = NoScreenToShow;
        return;
    }
    g.active = true;
    g.driver_block = block;
    g.driver_block_size = d.bytes;
    g.color = 1;
    g.fill_pattern = SolidPattern;
    g.fill_color = 1;
    g.cp_x = 0;
    g.cp_y = 0;
    g.result = NoGraphicsError;
    m.screen.Reset(d.width, d.height);
}

int graphresult() {
    const int r = G().result;
    G().result = NoGraphicsError;
    return r;
}

std::string grapherrormsg(int code) {
    switch (code) {
        case NoGraphicsError:
            return "Nothing went wrong";
        case NoAdapterFound:
            return "No graphics adapter was found for this driver";
        case NoDriverForAdapter:
            return "There is no graphics driver for this adapter";
        case NoMemoryForDriver:
            return "Not enough memory for the graphics driver";
        case NoSuchMode:
            return "The graphics driver has no such mode";
        case NoScreenToShow:
            return G().host_message;
        default:
            return "Unknown failure, code " + std::to_string(code);
    }
}

int getmaxx() { return S().width - 1; }
int getmaxy() { return S().height - 1; }

void setcolor(int color) { G().color = color; }
int getcolor() { return G().color; }

void setfillstyle(int pattern, int color) {
    G().fill_pattern = pattern;
    G().fill_color = color;
}

void rectangle(int x1, int y1, int x2, int y2) {
    auto& m = M();
    if (!m.graph.active) return;
    auto& s = m.screen;
    const std::uint8_t ink = Ink(m.graph.color);
    Line(s, x1, y1, x2, y1, ink);
    Line(s, x2, y1, x2, y2, ink);
    Line(s, x2, y2, x1, y2, ink);
    Line(s, x1, y2, x1, y1, ink);
    ++s.version;
}

void bar3d(int x1, int y1, int x2, int y2, int depth, bool top) {
    if (!G().active) return;
    // Only the front face is drawn; no caller asks for depth.
    (void)depth;
    (void)top;
    // Every pattern fills solid: the program asks for no other.
    const int left = std::min(x1, x2), upper = std::min(y1, y2);
    const int right = std::max(x1, x2), lower = std::max(y1, y2);
    platform::raster::Fill(S(), left, upper, right, lower, Ink(G().fill_color));
    S().texts.Covered(left, upper, right, lower);
    rectangle(x1, y1, x2, y2);  // which bumps the version for both
}

void moveto(int x, int y) {
    G().cp_x = x;
    G().cp_y = y;
}

void lineto(int x, int y) {
    auto& m = M();
    auto& g = m.graph;
    if (g.active) {
        Line(m.screen, g.cp_x, g.cp_y, x, y, Ink(g.color));
        ++m.screen.version;
    }
    g.cp_x = x;
    g.cp_y = y;
}

int getx() { return G().cp_x; }
int gety() { return G().cp_y; }

namespace {

// Text is drawn and kept in the screen's record of its texts.
void DrawText(int x, int y, const std::string& text) {
    auto& s = S();
    const std::uint8_t ink = Ink(G().color);
    platform::raster::Text(s, x, y, text, ink);
    s.texts.Drawn(x, y, text, ink, s.width, s.height);
    Touch();
}

}  // namespace

void outtextxy(int x, int y, const std::string& text) {
    if (G().active) DrawText(x, y, text);
}

void outtext(const std::string& text) {
    auto& g = G();
    if (g.active) DrawText(g.cp_x, g.cp_y, text);
    g.cp_x += static_cast<int>(textwidth(text));
}

unsigned textwidth(const std::string& text) {
    return static_cast<unsigned>(8 * text.size()) & 0xFFFFu;
}

unsigned imagesize(int x1, int y1, int x2, int y2) {
    return platform::raster::ImageBytes(std::labs(static_cast<long>(x2) - x1) + 1,
                                        std::labs(static_cast<long>(y2) - y1) + 1);
}

void getimage(int x1, int y1, int x2, int y2, void* block) {
    platform::raster::GetImage(S(), std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1,
                               std::abs(y2 - y1) + 1, static_cast<std::uint8_t*>(block));
}

// Every put replaces the pixels under the image: the program asks for no other mode.
void putimage(int x, int y, const void* block, int /*mode*/) {
    auto& m = M();
    if (!m.graph.active) return;
    const auto* image = static_cast<const std::uint8_t*>(block);
    platform::raster::PutImage(m.screen, x, y, image);
    // The image's pixels replace what lay under it, texts too.
    m.screen.texts.Covered(x, y, x + platform::raster::ImageWidth(image) - 1,
                           y + platform::raster::ImageHeight(image) - 1);
    ++m.screen.version;
    m.host->Show(m.screen, platform::ShowReason::kPlayback);
}

void restorecrtmode() {
    auto& m = TheMachine();
    if (!m.graph.active) return;
    m.graph.active = false;
    // The screen's last picture is kept: a host may still want to save it.
    m.host->CloseScreen();
}
