// The window host on SDL's dummy video driver: keys typed ahead wait in order, host keys
// write their files, a closed window ends the program, and no display is said plainly.
#ifdef HYPERCUBE_WINDOW_HOST
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files/png.hpp"
#include "platform/pc/machine.hpp"
#include "platform/picture/presenter.hpp"
#include "platform/window/window_sdl.hpp"
#include "shell/layout.hpp"

namespace {

using platform::KeyPress;
using platform::WindowHost;
using platform::WindowSettings;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A fresh empty folder as the current directory, for the host's numbered files.
class InTempDir {
  public:
    InTempDir() : old_(std::filesystem::current_path()) {
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("hypercube_window_test_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~InTempDir() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

  private:
    std::filesystem::path old_, dir_;
};

class WindowHostTest : public testing::Test {
  protected:
    ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
    ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
};

void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 mods = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mods;
    SDL_PushEvent(&e);
}

platform::Screen Picture() {
    platform::Screen s;
    s.Reset(640, 200);
    for (int x = 10; x < 300; ++x) s.Put(x, x / 3, 1);
    ++s.version;
    return s;
}

// The one window the host opened on the dummy driver.
SDL_Window* HostWindow() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(WindowHostTest, KeysTypedWhileBusyWaitInOrderAfterTheScript) {
    WindowSettings settings;
    settings.keys = {{'z', 0}};
    WindowHost host(settings);
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    const auto screen = Picture();
    host.Show(screen, platform::ShowReason::kWaiting);
    PushText("1");
    PushKey(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    PushKey(SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    PushText("x");  // the text the same press makes: not a key of its own
    PushKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    PushText("Ee");
    host.Wait(30);  // busy: a beep, say
    host.Show(screen, platform::ShowReason::kPlayback);
    const std::vector<KeyPress> want{{'z', 0}, {'1', 0}, {0, 81}, {0, 45}, {'E', 0}, {'e', 0}};
    for (const KeyPress& k : want) {
        ASSERT_EQ(host.KeyReady(), std::optional<bool>(true));
        const auto got = host.WaitKey();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->character, k.character);
        EXPECT_EQ(got->scan, k.scan);
    }
    EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));
    EXPECT_EQ(host.Finish(0, screen), "");
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramWithCodeZero) {
    WindowHost host{WindowSettings{}};
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    try {
        host.WaitKey();
        FAIL() << "the program went on after the window closed";
    } catch (const platform::ProgramEnd& end) {
        EXPECT_EQ(end.code, 0);
    }
}

TEST_F(WindowHostTest, HostKeysWriteNumberedScreenshotsAndCaptures) {
    InTempDir dir;
    WindowSettings settings;
    settings.phosphor = platform::PhosphorByName("amber")->colour;  // files stay white on black
    WindowHost host(settings);
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    auto screen = Picture();
    host.Show(screen, platform::ShowReason::kWaiting);
    PushKey(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL);
    PushKey(SDLK_F5, SDL_SCANCODE_F5, KMOD_RCTRL);
    PushKey(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LALT);  // capture starts
    EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));     // host keys are not the program's
    EXPECT_EQ(ReadFile("hypercube-0001.png"), platform::EncodePng(screen));
    EXPECT_TRUE(std::filesystem::exists("hypercube-0002.png"));
    screen.Put(0, 0, 1);
    ++screen.version;
    host.Show(screen, platform::ShowReason::kPlayback);
    PushKey(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LALT);  // and stops
    EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));
    const auto gif = ReadFile("hypercube-0001.gif");
    ASSERT_GT(gif.size(), 6u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    EXPECT_EQ(host.Finish(0, screen), "");
}

// What a screenshot and a GIF hold: raw is the emulated screen white on black, one pixel per
// pixel; shown is the window's phosphor colour at 4:3, each row the screen row under it.
TEST_F(WindowHostTest, CaptureRawOrAsShown) {
    const platform::Rgb amber = platform::PhosphorByName("amber")->colour;
    for (const bool shown : {false, true}) {
        InTempDir dir;
        WindowSettings settings;
        settings.phosphor = amber;
        settings.capture_shown = shown;
        WindowHost host(settings);
        ASSERT_EQ(host.OpenScreen(640, 200), "");
        const auto screen = Picture();
        host.Show(screen, platform::ShowReason::kWaiting);
        PushKey(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL);
        PushKey(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LSHIFT);
        PushKey(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LSHIFT);
        EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));
        const platform::Rgb on = shown ? amber : platform::Rgb{255, 255, 255};
        const int height = shown ? 480 : 200;

        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_file(&png, "hypercube-0001.png"), 0);
        png.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
        ASSERT_NE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr), 0);
        ASSERT_EQ(png.width, 640u);
        ASSERT_EQ(png.height, static_cast<unsigned>(height));
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool lit = screen.At(x, (2 * y + 1) * 200 / (2 * height)) != 0;
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
                const platform::Rgb want = lit ? on : platform::Rgb{0, 0, 0};
                wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b;
            }
        EXPECT_EQ(wrong, 0) << (shown ? "shown" : "raw");

        const auto gif = ReadFile("hypercube-0001.gif");
        ASSERT_GT(gif.size(), 13u + 6u);
        EXPECT_EQ(gif[6] | (gif[7] << 8), 640);
        EXPECT_EQ(gif[8] | (gif[9] << 8), height);
        const std::vector<std::uint8_t> colour{on.r, on.g, on.b};
        EXPECT_NE(std::search(gif.begin() + 13, gif.begin() + 13 + 6, colour.begin(), colour.end()),
                  gif.begin() + 13 + 6)
            << "the GIF's colours hold the phosphor";
        EXPECT_EQ(host.Finish(0, screen), "");
    }
}

// The window's own pixels at the centre of a screen pixel, on the dummy driver's surface.
bool LitInWindow(int x, int y) {
    SDL_Window* window = HostWindow();
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
    // The default window (no display bounds on the dummy driver) is a whole multiple of 200
    // rows, 4:3, so the picture fills it.
    const int wx = (2 * x + 1) * surface->w / 1280;
    const int wy = (2 * y + 1) * surface->h / 400;
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + wy * surface->pitch;
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[wx], surface->format, &r, &g, &b);
    return r + g + b > 3 * 128;
}

// Keys typed ahead get one picture for all of them, but a picture held back is on the window
// before every wait: for a key, for time, or the poll.
TEST_F(WindowHostTest, PictureHeldBackForTypedAheadKeysIsShownBeforeTheNextWait) {
    enum class Then { kWaitKey, kKeyReady, kWait };
    for (const Then then : {Then::kWaitKey, Then::kKeyReady, Then::kWait}) {
        WindowHost host{WindowSettings{}};
        ASSERT_EQ(host.OpenScreen(640, 200), "");
        platform::Screen screen;
        screen.Reset(640, 200);
        host.Show(screen, platform::ShowReason::kWaiting);
        ASSERT_FALSE(LitInWindow(320, 100));
        PushText("12");
        ASSERT_EQ(host.KeyReady(), std::optional<bool>(true));
        ASSERT_TRUE(host.WaitKey().has_value());  // "1"; "2" still waits
        for (int x = 300; x < 340; ++x) screen.Put(x, 100, 1);
        ++screen.version;
        host.Show(screen, platform::ShowReason::kWaiting);
        EXPECT_FALSE(LitInWindow(320, 100)) << "drawn while a key was waiting";
        ASSERT_TRUE(host.WaitKey().has_value());  // "2": the queue is empty now
        switch (then) {
            case Then::kWaitKey:
                PushText("3");
                ASSERT_TRUE(host.WaitKey().has_value());
                break;
            case Then::kKeyReady:
                EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));
                break;
            case Then::kWait:
                host.Wait(1);
                break;
        }
        EXPECT_TRUE(LitInWindow(320, 100))
            << "the held picture never came, case " << static_cast<int>(then);
        EXPECT_FALSE(LitInWindow(320, 110));
    }
}

TEST_F(WindowHostTest, PlayBackFramesStayOneFrameTimeEach) {
    WindowSettings settings;
    settings.playback_fps = 50;
    WindowHost host(settings);
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    auto screen = Picture();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        screen.Put(i, 199, 1);
        ++screen.version;
        host.Show(screen, platform::ShowReason::kPlayback);
    }
    // Five frames at 50 a second are on show for at least 100 ms together.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(99));
}

// No sound card: the tone is silent and said once, without the sound library's own noise
// (alsa-lib prints a line for every card it fails to find, at every attempt).
TEST_F(WindowHostTest, NoSoundCardIsSilenceAndAtMostOneLine) {
    for (const char* driver : {"no-such-driver", "alsa"}) {
        ScopedEnv no_audio{"SDL_AUDIODRIVER", driver};
        testing::internal::CaptureStderr();
        {
            WindowHost host{WindowSettings{}};
            ASSERT_EQ(host.OpenScreen(640, 200), "");
            for (int beep = 0; beep < 3; ++beep) {
                host.ToneOn(440);
                host.Wait(5);
                host.ToneOff();
            }
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << driver << ":\n" << err;
    }
}

// A host key's result is in the title for a moment and on stderr, failures with their reason.
// What a host key did is on stderr and on the picture (a dark box drawn on the window's own
// pixels); the title only says whether a capture runs.
TEST_F(WindowHostTest, HostKeysTellTheirResultOnThePictureAndOnStderr) {
    InTempDir dir;
    WindowHost host{WindowSettings{}};
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    const auto screen = Picture();
    host.Show(screen, platform::ShowReason::kWaiting);
    const auto boxed_pixels = [] {
        SDL_Surface* surface = SDL_GetWindowSurface(HostWindow());
        const Uint32 box = SDL_MapRGB(surface->format, 24, 24, 24);
        int n = 0;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) n += row[x] == box ? 1 : 0;
        }
        return n;
    };
    ASSERT_NE(HostWindow(), nullptr);
    EXPECT_EQ(boxed_pixels(), 0);
    struct Step {
        Uint16 mods;
        bool remove_folder;
        const char* told;
        const char* title;
    };
    const Step steps[] = {
        {KMOD_LCTRL, false, "saved hypercube-0001.png", "hypercube"},
        {KMOD_LCTRL | KMOD_LSHIFT, false, "capturing GIF to hypercube-0001.gif",
         "hypercube - capturing GIF"},
        {KMOD_LCTRL | KMOD_LSHIFT, false, "GIF saved hypercube-0001.gif", "hypercube"},
        // The reason, not only the failure.
        {KMOD_LCTRL, true, "cannot write hypercube-0001.png: No such file", "hypercube"},
    };
    for (const Step& step : steps) {
        if (step.remove_folder) std::filesystem::remove_all(std::filesystem::current_path());
        testing::internal::CaptureStderr();
        PushKey(SDLK_F5, SDL_SCANCODE_F5, step.mods);
        EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(HostWindow(), nullptr);
        EXPECT_EQ(std::string(SDL_GetWindowTitle(HostWindow())), step.title);
        EXPECT_NE(err.find(step.told), std::string::npos) << "stderr: " << err;
        EXPECT_GT(boxed_pixels(), 1000) << step.told;
    }
}

// Ctrl+F6 and Ctrl+F7 change the window's look while it runs, in the window's pixels: the
// phosphor through every palette and back, the scaling through every mode and back.
TEST_F(WindowHostTest, CtrlF6AndF7CycleThePaletteAndTheScaling) {
    WindowHost host{WindowSettings{}};
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    const auto screen = Picture();
    host.Show(screen, platform::ShowReason::kWaiting);
    ASSERT_NE(HostWindow(), nullptr);
    // The brightest pixel of the window, and all of them.
    const auto pixels = [] {
        SDL_Surface* surface = SDL_GetWindowSurface(HostWindow());
        std::vector<Uint32> all;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            all.insert(all.end(), row, row + surface->w);
        }
        return all;
    };
    const auto brightest = [&] {
        SDL_Surface* surface = SDL_GetWindowSurface(HostWindow());
        platform::Rgb best{0, 0, 0};
        for (const Uint32 p : pixels()) {
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(p, surface->format, &r, &g, &b);
            if (r + g + b > best.r + best.g + best.b) best = {r, g, b};
        }
        return best;
    };
    const auto press = [&](SDL_Keycode key, SDL_Scancode scancode) {
        testing::internal::CaptureStderr();
        PushKey(key, scancode, KMOD_LCTRL);
        EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));  // nothing for the program
        return testing::internal::GetCapturedStderr();
    };
    for (std::size_t i = 1; i <= platform::kPhosphors.size(); ++i) {
        const platform::Phosphor& want = platform::kPhosphors[i % platform::kPhosphors.size()];
        SCOPED_TRACE(std::string(want.name));
        const std::string told = press(SDLK_F6, SDL_SCANCODE_F6);
        EXPECT_NE(told.find("palette: " + std::string(want.name)), std::string::npos) << told;
        const platform::Rgb got = brightest();
        EXPECT_EQ(got.r, want.colour.r);
        EXPECT_EQ(got.g, want.colour.g);
        EXPECT_EQ(got.b, want.colour.b);
    }
    // Each mode paints another picture (the window is no whole multiple of the screen), and
    // the last brings the first back.
    std::vector<std::vector<Uint32>> seen{pixels()};
    for (std::size_t i = 1; i <= platform::kScalings.size(); ++i) {
        const std::string_view want = platform::kScalings[i % platform::kScalings.size()].name;
        const std::string told = press(SDLK_F7, SDL_SCANCODE_F7);
        EXPECT_NE(told.find("scaling: " + std::string(want)), std::string::npos) << told;
        seen.push_back(pixels());
    }
    // The message box differs each time; compare what lies above it.
    const std::size_t above = seen[0].size() * 3 / 4;
    const auto top = [&](const std::vector<Uint32>& v) {
        return std::vector<Uint32>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(above));
    };
    EXPECT_NE(top(seen[0]), top(seen[1]));  // sharp to nearest
    EXPECT_EQ(top(seen[0]), top(seen.back()));
}

// Integer scaling says when it gives way: at a window with no whole multiples near 4:3 the
// message and the title say the picture is sharp, and at one with them the title says integer.
TEST_F(WindowHostTest, IntegerSaysWhenItIsSharpInstead) {
    WindowSettings settings;
    settings.scaling = platform::Scaling::kNearest;
    WindowHost host{settings};
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    const auto screen = Picture();
    ASSERT_NE(HostWindow(), nullptr);
    const auto title = [] { return std::string(SDL_GetWindowTitle(HostWindow())); };
    const auto resize = [&](int w, int h) {
        SDL_SetWindowSize(HostWindow(), w, h);
        EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));
        int got_w = 0, got_h = 0;
        SDL_GetWindowSize(HostWindow(), &got_w, &got_h);
        ASSERT_EQ(got_w, w);
        ASSERT_EQ(got_h, h);
    };
    resize(1066, 800);  // 640 x 200 has whole multiples near 4:3 from 1280 x 1000 on
    host.Show(screen, platform::ShowReason::kWaiting);
    EXPECT_EQ(title(), "hypercube - nearest");
    testing::internal::CaptureStderr();
    PushKey(SDLK_F7, SDL_SCANCODE_F7, KMOD_LCTRL);
    EXPECT_EQ(host.KeyReady(), std::optional<bool>(false));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("scaling: integer (not possible at this size: sharp)"), std::string::npos)
        << told;
    EXPECT_EQ(title(), "hypercube - sharp (integer not possible at this size)");
    resize(1280, 1000);
    EXPECT_EQ(title(), "hypercube - integer");
    resize(1066, 800);
    EXPECT_EQ(title(), "hypercube - sharp (integer not possible at this size)");
}

// A drag on the window types the drag table's rotation keys, one per 1/24 of the picture's
// width; a tap types none; Shift turns against the fourth axis.
TEST_F(WindowHostTest, ADragTurnsTheFigureByTheDragTable) {
    WindowHost host{WindowSettings{}};
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    const auto screen = Picture();
    host.Show(screen, platform::ShowReason::kWaiting);
    ASSERT_NE(HostWindow(), nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(HostWindow(), &w, &h);
    const int picture_w = std::min(w, h * 4 / 3);
    const auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    };
    const auto typed = [&] {
        std::string keys;
        while (host.KeyReady() == std::optional<bool>(true)) {
            const auto k = host.WaitKey();
            if (!k) break;
            keys += static_cast<char>(k->character);
        }
        return keys;
    };
    using platform::DragKey;
    using platform::DragMode;
    using platform::DragWay;
    const int step = picture_w / platform::kDragKeysPerWidth;
    // Three steps right, then two up.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    mouse(SDL_MOUSEMOTION, 100 + 3 * step + step / 2, 100);
    mouse(SDL_MOUSEMOTION, 100 + 3 * step + step / 2, 100 - 2 * step - step / 2);
    mouse(SDL_MOUSEBUTTONUP, 100 + 3 * step + step / 2, 100 - 2 * step - step / 2);
    const std::string right(3, DragKey(DragMode::kSpace, DragWay::kRight));
    const std::string up(2, DragKey(DragMode::kSpace, DragWay::kUp));
    EXPECT_EQ(typed(), right + up);
    // A tap, and a move with no button held, turn nothing.
    mouse(SDL_MOUSEBUTTONDOWN, 200, 100);
    mouse(SDL_MOUSEMOTION, 204, 103);
    mouse(SDL_MOUSEBUTTONUP, 204, 103);
    mouse(SDL_MOUSEMOTION, 400, 100);
    EXPECT_EQ(typed(), "");
    // With Shift, against t.
    SDL_SetModState(KMOD_LSHIFT);  // held while the press is read
    mouse(SDL_MOUSEBUTTONDOWN, 300, 100);
    mouse(SDL_MOUSEMOTION, 300, 100 + step + step / 2);
    mouse(SDL_MOUSEBUTTONUP, 300, 100 + step + step / 2);
    const std::string fourth = typed();
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(fourth, std::string(1, DragKey(DragMode::kFourth, DragWay::kDown)));
}

// The sound device is kept open between tones and closed a few seconds after the last
// (with it SDL's audio thread); the next tone opens it again. SDL numbers the first device
// opened this way 2.
TEST_F(WindowHostTest, TheSoundDeviceClosesAfterTheLastTone) {
    WindowHost host{WindowSettings{}};
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    constexpr SDL_AudioDeviceID kFirst = 2;
    EXPECT_EQ(SDL_GetAudioDeviceStatus(kFirst), SDL_AUDIO_STOPPED);  // none before a tone
    host.ToneOn(440);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(kFirst), SDL_AUDIO_PLAYING);
    host.ToneOff();
    host.Wait(1000);
    // Kept open for the next tone, playing silence (what SDL's paused device plays too).
    EXPECT_EQ(SDL_GetAudioDeviceStatus(kFirst), SDL_AUDIO_PLAYING);
    host.Wait(2500);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(kFirst), SDL_AUDIO_STOPPED);  // closed
    host.ToneOn(880);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(kFirst), SDL_AUDIO_PLAYING);
    host.ToneOff();
}

// The pointer shows while it moves and hides after 2 s at rest.
TEST_F(WindowHostTest, ThePointerHidesAtRest) {
    WindowHost host{WindowSettings{}};
    ASSERT_EQ(host.OpenScreen(640, 200), "");
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 50;
    e.motion.y = 50;
    SDL_PushEvent(&e);
    host.Wait(500);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    host.Wait(2000);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SDL_PushEvent(&e);
    host.Wait(100);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST(WindowHostNoDisplay, GraphicsErrorWithTheHintAndExitCodeOne) {
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv video{"SDL_VIDEODRIVER", nullptr};
    WindowHost host{WindowSettings{}};
    platform::Boot(platform::MachineConfig{}, host);
    testing::internal::CaptureStdout();
    const int code = platform::Run(RunHypercube);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "Graphics error: No display found; --headless runs without one\n");
}

// A Wayland display that is not there: one line, which names both ways out.
TEST(WindowHostNoDisplay, WaylandThatFailsNamesHeadlessAndX11) {
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", "hypercube-test-no-such-display"};
    ScopedEnv video{"SDL_VIDEODRIVER", nullptr};
    WindowHost host{WindowSettings{}};
    platform::Boot(platform::MachineConfig{}, host);
    testing::internal::CaptureStdout();
    const int code = platform::Run(RunHypercube);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.rfind("Graphics error: No display found (", 0), 0u) << out;
    EXPECT_NE(out.find("; --headless runs without one, and an X server (XWayland) named in "
                       "DISPLAY opens it on X11\n"),
              std::string::npos)
        << out;
}

}  // namespace
#endif
