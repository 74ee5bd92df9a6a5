/*
 * Opens the graphics mode, derives the layout from it, and runs the program from first drawing to
 * exit. InitGraphics leaves the chosen driver in GraphDriver, and SetupLayout picks the view and
 * scales by it. The order in RunHypercube matters: getmaxy and imagesize need an open mode, and
 * drawing needs the layout. The recorder's state is reset here too.
 */
#include "geometry/geometry.hpp"
#include "panel/panel.hpp"
#include "platform/pc/graph.hpp"
#include "platform/pc/runtime.hpp"
#include "platform/pc/services.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"
#include "shell/main_loop.hpp"

using platform::Narrow;

std::int16_t GraphDriver = 0;
std::int16_t GraphMode = 0;
Rect View{};
Rect CounterBox{};
std::int16_t CenterX = 0;
std::int16_t CenterY = 0;
Real ScaleX = 0;
Real ScaleY = 0;
std::int16_t DrawColor = 15;
std::int16_t EraseColor = 0;
std::int32_t FrameBytes = 0;

void InitGraphics() {
    int driver = 0;
    int mode = 0;
    detectgraph(driver, mode);
    switch (driver) {
        case CGA:
        case EGA:
        case VGA:
            // EGA and VGA cards run the CGA driver's two-colour mode too.
            driver = CGA;
            mode = 4;
            break;
        case Hercules:
            mode = 0;
            break;
        // Unknown hardware does not end the program here: after the user's Enter, initgraph is
        // still tried, and its result decides.
        default:
            WriteConsoleLine("Don't recognize graphics hardware.");
            ReadConsoleLine();
            break;
    }
    GraphDriver = Narrow<std::int16_t>(driver);
    GraphMode = Narrow<std::int16_t>(mode);
    initgraph(driver, mode, "C:\\TP");
    const int result = graphresult();
    if (result != NoGraphicsError) {
        WriteConsoleLine("Graphics error: " + grapherrormsg(result));
        EndProgram(1);
    }
}

// View comes first, as FrameBytes, CounterBox and the centre are computed from it. In the 640x200
// mode getmaxy() is 199, so View is (50, 49)-(250, 149), CounterBox (50, 29)-(250, 48) and the
// centre (150, 99).
void SetupLayout() {
    DrawColor = 15;
    EraseColor = 0;
    switch (GraphDriver) {
        case VGA:
        case EGA:
        case CGA:
            SetRect(View, 50, Narrow<std::int16_t>(getmaxy() / 2 - 50), 250,
                    Narrow<std::int16_t>(getmaxy() / 2 + 50));
            break;
        case Hercules:
            SetRect(View, 50, Narrow<std::int16_t>(getmaxy() / 2 - 100), 300,
                    Narrow<std::int16_t>(getmaxy() / 2 + 100));
            break;
        default:
            break;
    }
    FrameBytes = static_cast<std::int32_t>(imagesize(View.x1, View.y1, View.x2, View.y2));
    SetRect(CounterBox, View.x1, Narrow<std::int16_t>(View.y1 - 20),
            Narrow<std::int16_t>(View.x1 + 200), Narrow<std::int16_t>(View.y1 - 1));
    CenterX = Narrow<std::int16_t>(Narrow<std::int16_t>(View.x1 + View.x2) / 2);
    CenterY = Narrow<std::int16_t>(Narrow<std::int16_t>(View.y1 + View.y2) / 2);
    switch (GraphDriver) {
        case VGA:
        case EGA:
        case CGA:
            // With CenterY 99, ScaleY is 19.8 and ScaleX 39.6. The wider X scale offsets pixels
            // that are taller than they are wide.
            ScaleY = static_cast<Real>(CenterY) * 0.2;
            ScaleX = 2.0 * ScaleY;
            break;
        case Hercules:
            ScaleY = static_cast<Real>(CenterY) * 0.3;
            ScaleX = 1.2 * ScaleY;
            break;
        default:
            break;
    }
    Recording = false;
    NeedClear = false;
    FrameCount = 1;
    // The slots are cleared without giving blocks back. A page can start a new run in the same
    // process, and a pointer left from the last one would make FreeFrames return a block the new
    // pool never gave out.
    for (int i = 1; i <= kFrameSlots; ++i) Frames[i] = nullptr;
}

void RunHypercube() {
    InitGraphics();
    SetupLayout();
    ResetCube();
    DrawControlPanel();
    MainLoop();
    restorecrtmode();
    EndProgram(0);
}
