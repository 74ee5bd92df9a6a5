// The capture every host uses: names, reserved files, the page's in-memory captures against
// the native files, the page's PNG against libpng's reading, and the end of a run's files.
#include "platform/files/capture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "platform/files/file_sink.hpp"
#include "platform/files/output_file.hpp"
#include "platform/files/page_capture.hpp"
#include "platform/files/png.hpp"
#include "platform/files/run_outputs.hpp"

namespace {

namespace fs = std::filesystem;
using platform::CaptureLook;
using platform::Screen;

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder of the test's own.
class TempFolder {
  public:
    TempFolder() {
        path_ =
            fs::path(testing::TempDir()) / ("hypercube_capture_test_" + std::to_string(getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

Screen RandomScreen(std::mt19937& random, int w, int h) {
    Screen s;
    s.Reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Put(x, y, random() % 5 == 0 ? 1 : 0);
    return s;
}

// Each pixel as libpng reads it in RGB, compared with the screen in the two colours.
void ExpectPngShows(const std::vector<std::uint8_t>& file, const Screen& screen, platform::Rgb on) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&png, file.data(), file.size()), 0)
        << "libpng cannot read it";
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr), 0) << png.message;
    ASSERT_EQ(png.width, static_cast<unsigned>(screen.width));
    ASSERT_EQ(png.height, static_cast<unsigned>(screen.height));
    int wrong = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const std::uint8_t* p =
                &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                      static_cast<std::size_t>(x)) *
                     3];
            const platform::Rgb want = screen.At(x, y) != 0 ? on : platform::Rgb{0, 0, 0};
            wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b;
        }
    EXPECT_EQ(wrong, 0) << screen.width << " x " << screen.height;
}

TEST(CaptureNames, NumberedFromOneAndTheFirstFreeTaken) {
    EXPECT_EQ(platform::CaptureName(1, "png"), "hypercube-0001.png");
    EXPECT_EQ(platform::CaptureName(9999, "gif"), "hypercube-9999.gif");
    const std::set<std::string> taken{"hypercube-0001.gif", "hypercube-0002.gif",
                                      "hypercube-0004.gif", "hypercube-0003.png"};
    const auto is_taken = [&](const std::string& n) { return taken.count(n) != 0; };
    EXPECT_EQ(platform::FirstFreeCaptureName("gif", is_taken), "hypercube-0003.gif");
    EXPECT_EQ(platform::FirstFreeCaptureName("png", is_taken), "hypercube-0001.png");
    EXPECT_EQ(platform::FirstFreeCaptureName("png", [](const std::string&) { return true; }), "");
}

// In a folder: whatever stands at a name (a file, a dangling link) keeps it taken and is left
// alone; the name given is reserved at once; one given up leaves nothing behind.
TEST(CaptureNames, FilesInAFolderAreReservedAndNothingIsWrittenThrough) {
    TempFolder folder;
    const fs::path& dir = folder.path();
    std::ofstream(dir / "hypercube-0001.png") << "mine";
    fs::create_symlink(dir / "elsewhere.png", dir / "hypercube-0002.png");
    std::string error;
    const int held = platform::HoldOutputFolder(dir.string(), error);
    ASSERT_GE(held, 0) << error;
    platform::CaptureFile third = platform::FreeCaptureFile(held, dir.string(), "png", error);
    EXPECT_EQ(third.shown, (dir / "hypercube-0003.png").string()) << error;
    EXPECT_EQ(third.name, "hypercube-0003.png");
    EXPECT_TRUE(fs::is_regular_file(third.shown));
    platform::CaptureFile fourth =
        platform::FreeCaptureFile(held, dir.string() + "/", "png", error);
    EXPECT_EQ(fourth.shown, (dir / "hypercube-0004.png").string());
    EXPECT_FALSE(fs::exists(dir / "elsewhere.png"));
    EXPECT_EQ(ReadFile(dir / "hypercube-0001.png").size(), 4u);
    close(fourth.lock);

    {
        platform::FileSink given_up(held, third);
        given_up.Abandon();
    }
    EXPECT_FALSE(fs::exists(third.shown)) << "an abandoned capture leaves its reservation";
    third = platform::FreeCaptureFile(held, dir.string(), "png", error);
    EXPECT_EQ(third.name, "hypercube-0003.png") << error;
    {
        platform::FileSink kept(held, third);
        Screen s;
        s.Reset(16, 2);
        s.Put(3, 1, 1);
        EXPECT_EQ(platform::SaveScreenshot(s, {}, kept), "");
    }
    EXPECT_TRUE(fs::exists(third.shown)) << "a saved capture stays";
    EXPECT_EQ(ReadFile(third.shown), platform::EncodePng([] {
                  Screen s;
                  s.Reset(16, 2);
                  s.Put(3, 1, 1);
                  return s;
              }()));
    // An empty reservation no one holds any more (its run was killed) is taken again.
    const platform::CaptureFile again = platform::FreeCaptureFile(held, dir.string(), "png", error);
    EXPECT_EQ(again.name, "hypercube-0004.png") << error;
    // ... but not while its run still holds it.
    const platform::CaptureFile next = platform::FreeCaptureFile(held, dir.string(), "png", error);
    EXPECT_EQ(next.name, "hypercube-0005.png") << error;
    close(again.lock);
    close(next.lock);
    close(held);

    EXPECT_LT(platform::HoldOutputFolder((dir / "missing").string(), error), 0);
    EXPECT_NE(error.find("missing does not exist"), std::string::npos) << error;
}

// The page's GIF is the native --gif file byte for byte, for the same pictures and times;
// its names follow the window's scheme, numbered for each kind apart.
TEST(PageCaptures, SameBytesAsTheNativeFileAndNumberedNames) {
    std::mt19937 random(7);
    std::vector<Screen> pictures;
    for (int i = 0; i < 12; ++i) pictures.push_back(RandomScreen(random, 64, 40));
    const CaptureLook look{true, platform::PhosphorByName("green")->colour};
    TempFolder folder;
    const fs::path native = folder.path() / "native.gif";
    {
        platform::GifCapture gif(std::make_unique<platform::FileSink>(native.string()), look);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            gif.AddFrame(pictures[i], 1000 + 37 * static_cast<std::int64_t>(i));
        ASSERT_EQ(gif.Finish(2000), "");
    }
    platform::PageCaptures page;
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(page.StartGif(look));
        EXPECT_FALSE(page.StartGif(look)) << "one capture at a time";
        for (std::size_t i = 0; i < pictures.size(); ++i)
            page.Picture(pictures[i], 1000 + 37 * static_cast<std::int64_t>(i));
        ASSERT_TRUE(page.StopGif(2000)) << page.error();
        EXPECT_EQ(page.output(), ReadFile(native));
        EXPECT_EQ(page.name(), platform::CaptureName(round, "gif"));
        page.Release();
        EXPECT_TRUE(page.output().empty());
    }
    EXPECT_FALSE(page.StopGif(3000));
    EXPECT_NE(page.error(), "");

    ASSERT_TRUE(page.Screenshot(pictures[3], look)) << page.error();
    EXPECT_EQ(page.name(), "hypercube-0001.png");
    ExpectPngShows(page.output(), platform::CapturedPicture(pictures[3], look), look.phosphor);
    ASSERT_TRUE(page.Screenshot(pictures[4], {}));
    EXPECT_EQ(page.name(), "hypercube-0002.png");
    ExpectPngShows(page.output(), pictures[4], {255, 255, 255});
    EXPECT_FALSE(page.Screenshot(Screen{}, {})) << "no graphics, no picture";
}

// The page's PNG (stored, not compressed) as any reader sees it, at widths that end inside a
// byte and at sizes beyond one stored block.
TEST(PlainPng, ReadsAsTheScreenInBothColours) {
    std::mt19937 random(11);
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{9, 200},
                               std::pair{640, 200}, std::pair{720, 348}, std::pair{2000, 300}}) {
        const Screen s = RandomScreen(random, w, h);
        platform::MemorySink sink;
        ASSERT_TRUE(platform::WritePlainPng(s, {0xFF, 0xB0, 0x00}, {0, 0, 0}, sink));
        ExpectPngShows(sink.bytes(), s, {0xFF, 0xB0, 0x00});
    }
}

// The page's PNG in two steps: the picture data the browser deflates, then the PNG around the
// deflated data (zlib's compress2 stands in for the browser), or around the data stored when
// there is no deflate. Both read as the screen; the deflated one is a fraction of the size.
TEST(PageCaptures, AScreenshotAroundTheBrowsersDeflate) {
    std::mt19937 random(5);
    Screen s;
    s.Reset(640, 480);
    for (int i = 0; i < 300; ++i)
        s.Put(static_cast<int>(random() % 640), static_cast<int>(random() % 480), 1);
    const CaptureLook look{true, {0x33, 0xFF, 0x33}};
    platform::PageCaptures page;
    EXPECT_FALSE(page.BeginScreenshot(Screen{}, look)) << "no graphics, no picture";
    EXPECT_NE(page.error(), "");

    ASSERT_TRUE(page.BeginScreenshot(s, look));
    const std::vector<std::uint8_t> rows = page.output();
    const Screen picture = platform::CapturedPicture(s, look);
    EXPECT_EQ(rows, platform::PngRows(picture));
    uLongf size = compressBound(rows.size());
    std::vector<std::uint8_t> zlib(size);
    ASSERT_EQ(compress2(zlib.data(), &size, rows.data(), rows.size(), 9), Z_OK);
    zlib.resize(size);
    ASSERT_TRUE(page.FinishScreenshot(zlib)) << page.error();
    EXPECT_EQ(page.name(), "hypercube-0001.png");
    ExpectPngShows(page.output(), picture, look.phosphor);
    EXPECT_LT(page.output().size() * 4, rows.size()) << "the deflated data is in the file";

    ASSERT_TRUE(page.BeginScreenshot(s, {}));
    ASSERT_TRUE(page.FinishScreenshot({}));
    EXPECT_EQ(page.name(), "hypercube-0002.png");
    ExpectPngShows(page.output(), s, {255, 255, 255});
    EXPECT_GT(page.output().size(), platform::PngRows(s).size()) << "stored as it is";
    EXPECT_FALSE(page.FinishScreenshot({})) << "each screenshot finishes once";
}

// A screenshot that cannot be written says so, and leaves no file.
TEST(Screenshots, AFailedWriteIsReportedAndLeavesNothing) {
    TempFolder folder;
    const fs::path target = folder.path() / "no-such-folder" / "shot.png";
    platform::FileSink sink(target.string());
    Screen s;
    s.Reset(8, 8);
    const std::string error = platform::SaveScreenshot(s, {}, sink);
    EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(target));
}

// A run's files at its end: each attempted whatever became of the others, every failure a
// line naming its file, a GIF or screenshot of graphics that never started said so, and
// nothing left of a file not made.
TEST(RunOutputs, EachAttemptedAndEveryFailureSaid) {
    TempFolder folder;
    const fs::path& dir = folder.path();
    Screen picture;
    picture.Reset(16, 8);
    picture.Put(3, 3, 1);
    struct Row {
        const char* what;
        platform::RunOutputNames names;
        bool shown;
        std::vector<std::string> lines;    // what the end says, in order
        std::vector<std::string> present;  // the files there afterwards
    };
    const std::string gif = (dir / "a.gif").string(), png = (dir / "a.png").string();
    const std::string trace = (dir / "a.txt").string();
    const std::string lost_gif = (dir / "gone" / "a.gif").string();
    const Row rows[] = {
        {"all made", {png, gif, trace}, true, {}, {"a.gif", "a.png", "a.txt"}},
        {"graphics never started",
         {png, gif, trace},
         false,
         {"graphics never started, so there is no picture for " + gif,
          "graphics never started, so there is no picture for " + png},
         {"a.txt"}},
        {"the GIF's folder gone: the screenshot still made",
         {png, lost_gif, {}},
         true,
         {lost_gif},
         {"a.png"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string text;
        {
            platform::RunOutputs outputs(r.names, {});
            outputs.Trace("0 screen");
            if (r.shown) outputs.AddGifFrame(picture, 0);
            text = outputs.Finish(r.shown ? picture : Screen{}, 1000);
        }
        std::vector<std::string> lines;
        for (std::size_t at = 0; !text.empty();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        ASSERT_EQ(lines.size(), r.lines.size()) << text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(r.lines[i]), std::string::npos) << lines[i];
        std::set<std::string> there;
        for (const auto& entry : fs::directory_iterator(dir))
            there.insert(entry.path().filename().string());
        EXPECT_EQ(there, std::set<std::string>(r.present.begin(), r.present.end()));
    }
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Bytes of address space the process holds now.
std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace
#endif

// A frame whose pixels cannot be had gives the GIF up: it is never saved without that frame.
// The capture runs in a child whose address space is then capped, so only that buffer fails.
TEST(GifCaptureFile, AFrameWithoutMemoryAbandonsTheGif) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the cap leaves";
#else
    TempFolder folder;
    const fs::path gif = folder.path() / "anim.gif";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // 16384 x 8192: 16 MiB as the screen holds it, and as a frame's packed pixels, which
        // the cap below leaves no room for.
        Screen first;
        first.Reset(16384, 8192);
        Screen second = first;
        second.Put(5, 5, 1);
        std::string error;
        {
            platform::GifCapture capture(std::make_unique<platform::FileSink>(gif.string()));
            capture.AddFrame(first, 0);
            capture.AddFrame(second, 500);
            const rlimit cap{AddressSpaceInUse() + (std::size_t{8} << 20),
                             AddressSpaceInUse() + (std::size_t{8} << 20)};
            setrlimit(RLIMIT_AS, &cap);
            error = capture.Finish(1000);
        }
        _exit(error.empty() ? 1 : fs::exists(gif) ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the capture did not end by itself";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << (WEXITSTATUS(status) == 1 ? "the GIF was saved, a frame short"
                                     : "the GIF was left on disk");
    EXPECT_FALSE(fs::exists(gif));
#endif
}

// Only an output that took a slot in the list the signal handler cleans gives one back: a
// device, an unnamed file or a failed output releases nothing of another's.
TEST(CleanUpSlots, AnOutputThatTookNoSlotReleasesNoOther) {
    TempFolder folder;
    const fs::path reserved = folder.path() / "hypercube-0001.png";
    std::ofstream(reserved).flush();
    const int held = open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    {
        platform::RemovedOnSignal on_signal(held, reserved.filename().string());
        for (const fs::path& path : {fs::path("/dev/null"), folder.path() / "a.txt",
                                     folder.path() / "missing" / "b.txt"}) {
            platform::OutputFile file(path.string());
            file.Write("x", 1);
            file.Commit();
        }
        {
            platform::OutputFile given_up((folder.path() / "c.txt").string());
            given_up.Write("x", 1);
            given_up.Abandon();
        }
        platform::RemoveTemporaryFiles();
        EXPECT_FALSE(fs::exists(reserved)) << "the reservation lost its slot to another output";
    }
    close(held);
}
