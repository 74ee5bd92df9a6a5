// The GIF capture: frames only for new pictures, their timing kept, and pixels as shown.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "gif_memory.hpp"
#include "harness.hpp"
#include "platform/files/capture.hpp"
#include "platform/files/file_sink.hpp"
#include "platform/headless/headless.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/pc/machine.hpp"
#include "shell/layout.hpp"

namespace {

using platform::Screen;

struct Frame {
    Screen picture;  // the whole picture once this frame is drawn
    int delay_cs = 0;
};

// Decodes and composes every frame over the ones before, as a viewer does.
std::vector<Frame> Decode(const std::vector<std::uint8_t>& bytes) {
    testing_support::GifMemory in{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, testing_support::ReadGifMemory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "not a GIF giflib can read";
        if (gif != nullptr) DGifCloseFile(gif, &error);
        return {};
    }
    std::vector<Frame> frames;
    Screen canvas;
    canvas.Reset(gif->SWidth, gif->SHeight);
    const ColorMapObject* map = gif->SColorMap;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifByteType index = image.RasterBits[y * d.Width + x];
                // Foreground is white: any lit colour counts as a set pixel.
                canvas.Put(d.Left + x, d.Top + y, map->Colors[index].Red != 0 ? 1 : 0);
            }
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
        frames.push_back({canvas, gcb.DelayTime});
    }
    DGifCloseFile(gif, &error);
    return frames;
}

// A capture into memory, as the page's download takes it.
class MemoryGif {
  public:
    MemoryGif() {
        auto sink = std::make_unique<platform::MemorySink>();
        sink_ = sink.get();
        gif_ = std::make_unique<platform::GifCapture>(std::move(sink));
    }
    void AddFrame(const Screen& screen, std::int64_t ms) { gif_->AddFrame(screen, ms); }
    std::vector<std::uint8_t> Finish(std::int64_t end_ms) {
        EXPECT_EQ(gif_->Finish(end_ms), "");
        return sink_->Take();
    }

  private:
    platform::MemorySink* sink_;
    std::unique_ptr<platform::GifCapture> gif_;
};

Screen Picture(int seed) {
    Screen s;
    s.Reset(64, 20);
    for (int i = 0; i <= seed; ++i) s.Put((i * 7) % 64, (i * 3) % 20, 1);
    return s;
}

int TotalCs(const std::vector<Frame>& frames) {
    int total = 0;
    for (const auto& f : frames) total += f.delay_cs;
    return total;
}

TEST(GifCapture, KeepsEachNewPictureWithItsTime) {
    MemoryGif gif;
    gif.AddFrame(Picture(0), 1000);
    gif.AddFrame(Picture(0), 1020);  // no change: no frame
    gif.AddFrame(Picture(1), 1033);
    gif.AddFrame(Picture(2), 1067);
    gif.AddFrame(Picture(3), 1100);
    const auto frames = Decode(gif.Finish(1600));
    ASSERT_EQ(frames.size(), 4u);
    // Hundredths rounded from the start, so 30 frames a second come out as 3 and 4.
    EXPECT_EQ(frames[0].delay_cs, 3);
    EXPECT_EQ(frames[1].delay_cs, 4);
    EXPECT_EQ(frames[2].delay_cs, 3);
    EXPECT_EQ(frames[3].delay_cs, 50);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frames[static_cast<std::size_t>(i)].picture.bits, Picture(i).bits) << i;
}

TEST(GifCapture, PicturesTooCloseToSeeAndLongPauses) {
    MemoryGif gif;
    gif.AddFrame(Picture(0), 0);
    gif.AddFrame(Picture(1), 2);  // within the same hundredth: only the later picture counts
    gif.AddFrame(Picture(2), 3);
    gif.AddFrame(Picture(0), 800000);  // longer than one GIF delay can say
    const auto frames = Decode(gif.Finish(800010));
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames.front().picture.bits, Picture(2).bits);
    EXPECT_EQ(frames.back().picture.bits, Picture(0).bits);
    EXPECT_EQ(TotalCs(frames), 80001);
}

TEST(GifCapture, SaveReportsAFailedWriteAndAnEmptyCapture) {
    {
        // A full device of the test's own where one can be made, so a fault replaces that one.
        std::string full = testing::TempDir() + "hypercube_gif_full_" + std::to_string(getpid());
        if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) full = "/dev/full";
        platform::GifCapture gif(std::make_unique<platform::FileSink>(full));
        gif.AddFrame(Picture(1), 0);
        EXPECT_NE(gif.Finish(100), "");
        EXPECT_TRUE(std::filesystem::is_character_file(full));
        if (full != "/dev/full") std::filesystem::remove(full);
    }
    platform::GifCapture empty(std::make_unique<platform::FileSink>("never.gif"));
    EXPECT_NE(empty.Finish(100), "");
    EXPECT_FALSE(std::filesystem::exists("never.gif"));
}

// Each frame is exactly the rectangle of pixels that changed, wherever the changes fall in
// their bytes: screens 8, 61, 64 and 720 pixels wide, changes from one pixel to scattered
// dots, at the first and last column and on both sides of byte edges.
TEST(GifCapture, EachFrameIsTheRectangleThatChanged) {
    std::mt19937 random(20270103);
    for (const int width : {8, 61, 64, 720}) {
        const int height = 1 + width / 4;
        auto sink = std::make_unique<platform::MemorySink>();
        platform::MemorySink* bytes = sink.get();
        platform::GifCapture gif(std::move(sink));
        Screen screen;
        screen.Reset(width, height);
        std::vector<Screen> shown{screen};
        gif.AddFrame(screen, 0);
        for (int n = 1; n < 200; ++n) {
            const int dots = n % 4 == 0 ? 1 : 1 + static_cast<int>(random() % 12);
            for (int d = 0; d < dots; ++d) {
                const int x =
                    n % 7 == 0 ? (d % 2 == 0 ? 0 : width - 1) : static_cast<int>(random() % width);
                const int y = static_cast<int>(random() % height);
                screen.Put(x, y, screen.At(x, y) ^ 1);
            }
            if (screen.bits == shown.back().bits)
                screen.Put(n % width, 0, screen.At(n % width, 0) ^ 1);
            gif.AddFrame(screen, n * 100);
            shown.push_back(screen);
        }
        ASSERT_EQ(gif.Finish(200 * 100), "");
        const std::vector<std::uint8_t> file = bytes->Take();
        testing_support::GifMemory in{&file};
        int error = 0;
        GifFileType* decoded = DGifOpen(&in, testing_support::ReadGifMemory, &error);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(DGifSlurp(decoded), GIF_OK);
        ASSERT_EQ(decoded->ImageCount, static_cast<int>(shown.size()));
        for (std::size_t i = 1; i < shown.size(); ++i) {
            int x1 = width, y1 = height, x2 = -1, y2 = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (shown[i].At(x, y) != shown[i - 1].At(x, y)) {
                        x1 = std::min(x1, x);
                        x2 = std::max(x2, x);
                        y1 = std::min(y1, y);
                        y2 = std::max(y2, y);
                    }
            const GifImageDesc& d = decoded->SavedImages[i].ImageDesc;
            EXPECT_EQ((std::array{d.Left, d.Top, d.Width, d.Height}),
                      (std::array{x1, y1, x2 - x1 + 1, y2 - y1 + 1}))
                << width << " wide, frame " << i;
        }
        DGifCloseFile(decoded, &error);
    }
}

// Pictures that come faster than a viewer shows them (under 2 hundredths) are merged into the
// latest one; the delays still add up to the time captured, and the last picture is kept.
struct Pace {
    const char* name;
    std::vector<int> gaps_ms;  // between one picture and the next
    int end_after_ms;          // from the last picture to the end of the capture
};

void PrintTo(const Pace& p, std::ostream* os) { *os << p.name; }

class GifPace : public ::testing::TestWithParam<Pace> {};

TEST_P(GifPace, NoDelayUnderTwoAndTheTotalKept) {
    const Pace& pace = GetParam();
    MemoryGif gif;
    std::int64_t at = 1000;
    int seed = 0;
    gif.AddFrame(Picture(seed), at);
    for (int gap : pace.gaps_ms) {
        at += gap;
        gif.AddFrame(Picture(++seed), at);
    }
    const std::int64_t end = at + pace.end_after_ms;
    const auto frames = Decode(gif.Finish(end));
    ASSERT_FALSE(frames.empty());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_GE(frames[i].delay_cs, platform::GifCapture::kMinDelayCs) << "frame " << i;
    const double captured_cs = static_cast<double>(end - 1000) / 10;
    EXPECT_NEAR(TotalCs(frames), captured_cs, 1.0);
    EXPECT_EQ(frames.back().picture.bits, Picture(seed).bits) << "the last picture is lost";
}

INSTANTIATE_TEST_SUITE_P(
    Table, GifPace,
    ::testing::Values(Pace{"EveryMillisecond", std::vector<int>(300, 1), 500},
                      Pace{"EverySevenMilliseconds", std::vector<int>(200, 7), 500},
                      Pace{"SixtyASecond", std::vector<int>(120, 17), 500},
                      Pace{"FastThenSlow", {1, 1, 1, 1, 40, 3, 3, 3, 3, 3, 3, 100}, 500},
                      Pace{"EndsRightAfterTheLastPicture", {30, 30, 30}, 4},
                      Pace{"EndsRightAfterAShortPicture", {30, 30, 21}, 9},
                      Pace{"OnePictureOnly", {}, 25}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The timing rule, case by case: picture i (all different) comes at at_ms[i]; each frame is
// (the picture it shows, its delay in hundredths).
struct Timing {
    const char* name;
    std::vector<std::int64_t> at_ms;
    std::int64_t end_ms;
    std::vector<std::pair<int, int>> frames;
};

void PrintTo(const Timing& t, std::ostream* os) { *os << t.name; }

class GifTiming : public ::testing::TestWithParam<Timing> {};

TEST_P(GifTiming, FramesAndDelays) {
    const Timing& t = GetParam();
    MemoryGif gif;
    for (std::size_t i = 0; i < t.at_ms.size(); ++i)
        gif.AddFrame(Picture(static_cast<int>(i)), t.at_ms[i]);
    std::vector<std::pair<int, int>> got;
    for (const Frame& f : Decode(gif.Finish(t.end_ms))) {
        int which = -1;
        for (std::size_t i = 0; i < t.at_ms.size(); ++i)
            if (f.picture.bits == Picture(static_cast<int>(i)).bits) which = static_cast<int>(i);
        got.emplace_back(which, f.delay_cs);
    }
    EXPECT_EQ(got, t.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GifTiming,
    ::testing::Values(
        Timing{"EachPictureItsOwnTime", {0, 30, 100}, 200, {{0, 3}, {1, 7}, {2, 10}}},
        // Hundredths rounded from the start, not from the frame before: the sum stays exact.
        Timing{"RoundedFromTheStart", {0, 33, 67, 100}, 600, {{0, 3}, {1, 4}, {2, 3}, {3, 50}}},
        Timing{"ReplacedTooSoonMergesIntoTheNext", {0, 10, 50}, 100, {{1, 5}, {2, 5}}},
        Timing{"TheShortestFrameIsKept", {0, 20, 40}, 100, {{0, 2}, {1, 2}, {2, 6}}},
        Timing{"ShortLastSharesTheTimeBefore", {0, 100}, 110, {{0, 9}, {1, 2}}},
        Timing{"ShortLastAfterAShortOneReplacesIt", {0, 20}, 30, {{1, 3}}},
        Timing{"OnePictureEndingAtOnceStillShows", {0}, 0, {{0, 2}}},
        Timing{"LongPauseInFullDelaysThenTheRest",
               {0, 700000},
               701000,
               {{0, 65535}, {0, 4465}, {1, 100}}},
        Timing{"LongPauseNeverLeavesAPartUnderTwo",
               {0, 655360},
               656360,
               {{0, 65534}, {0, 2}, {1, 100}}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A play back shown at 60 or 1000 frames a second, as the headless host times it: every
// delay at least 2 hundredths, the whole within 1 % of the frames' own time, and at 60 a
// second (slower than the GIF's limit) every recorded view there.
class GifPlayBack : public ::testing::TestWithParam<int> {};

TEST_P(GifPlayBack, PlaysAtItsSpeed) {
    const int fps = GetParam();
    const std::string path = testing::TempDir() + "hypercube_gif_fps_" + std::to_string(getpid()) +
                             "_" + std::to_string(fps) + ".gif";
    const std::string script = "x" + std::string(40, '1') + "xcc";
    auto keys = std::get<std::vector<platform::KeyPress>>(platform::ParseKeyScript(script));
    std::istringstream in;
    std::ostringstream out;
    platform::HeadlessHost host(keys, in, out, {"", "", path, fps});
    std::vector<Screen> played;
    host.on_show = [&](const Screen& s, platform::ShowReason reason, std::int64_t) {
        if (reason == platform::ShowReason::kPlayback) played.push_back(s);
    };
    platform::Boot(platform::MachineConfig{}, host);
    ASSERT_EQ(platform::Run(RunHypercube), 0);
    const std::int64_t waits_ms = host.clock_ms();
    ASSERT_EQ(host.Finish(0, platform::TheMachine().screen), "");
    platform::TheMachine().host = nullptr;
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    std::filesystem::remove(path);
    const auto frames = Decode(bytes);
    ASSERT_FALSE(frames.empty());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_GE(frames[i].delay_cs, platform::GifCapture::kMinDelayCs) << "frame " << i;
    // Each key read and each play back frame lasts one frame time; the last picture a second.
    const double frames_ms = static_cast<double>(script.size() + played.size()) * 1000.0 / fps +
                             static_cast<double>(waits_ms) + 1000.0;
    EXPECT_NEAR(TotalCs(frames) * 10.0, frames_ms, frames_ms / 100);
    ASSERT_EQ(played.size(), 80u);
    if (fps * platform::GifCapture::kMinDelayCs <= 100) {
        // Every view played back is a frame of its own, in order.
        std::size_t found = 0;
        for (const Frame& f : frames)
            if (found < played.size() && f.picture.bits == played[found].bits) ++found;
        EXPECT_EQ(found, played.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Fps, GifPlayBack, ::testing::Values(30, 60, 1000),
                         [](const auto& param_info) {
                             return "fps_" + std::to_string(param_info.param);
                         });

// The whole program with --gif: "X", eight rotations, "X", "C" is the rotation and its play
// back, frame by frame, with one frame time each.
TEST(GifCapture, HeadlessRunAnimatesRotationAndPlayBack) {
    const std::string path =
        testing::TempDir() + "hypercube_gif_test_" + std::to_string(getpid()) + ".gif";
    auto keys = std::get<std::vector<platform::KeyPress>>(platform::ParseKeyScript("x11111111xc"));
    std::istringstream in;
    std::ostringstream out;
    platform::HeadlessHost host(keys, in, out, {"", "", path, 25});
    std::vector<Screen> shown;  // each new picture, as the GIF should hold it
    host.on_show = [&](const Screen& s, platform::ShowReason, std::int64_t) {
        if (shown.empty() || shown.back().bits != s.bits) shown.push_back(s);
    };
    platform::Boot(platform::MachineConfig{}, host);
    ASSERT_EQ(platform::Run(RunHypercube), 0);
    ASSERT_EQ(host.Finish(0, platform::TheMachine().screen), "");
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    std::filesystem::remove(path);
    const auto frames = Decode(bytes);
    ASSERT_EQ(frames.size(), shown.size());
    // The start, X, eight rotations, X, the eight recorded views played back, the end of C.
    EXPECT_EQ(frames.size(), 1u + 1 + 8 + 1 + 8 + 1);
    EXPECT_EQ(host.playback_frames(), 8);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].picture.bits, shown[i].bits) << "frame " << i;
        // At 25 frames a second every picture lasts 4 hundredths; the last one stays a second.
        EXPECT_EQ(frames[i].delay_cs, i + 1 < frames.size() ? 4 : 100) << "frame " << i;
    }
}

}  // namespace
