// The real program from the command line: help, bad input, output faults, and what a
// headless run writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"

#ifdef HYPERCUBE_BINARY

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

enum class Input { kDevNull, kClosed };

struct Outcome {
    int exit_code = -1;  // -1 when killed by a signal
    std::string out;
    std::string err;
};

// Each test gets a folder of its own: `work` is the program's current folder and holds only
// what it writes; standard output and error and any input files live beside it.
class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hypercube-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        work_ = root_ / "work";
        fs::create_directory(work_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    Outcome Run(const std::vector<std::string>& args, Input input = Input::kDevNull,
                rlim_t max_file_bytes = RLIM_INFINITY) {
        const std::string out_path = (root_ / "stdout").string();
        const std::string err_path = (root_ / "stderr").string();
        const std::string work = work_.string();
        std::vector<std::string> all{HYPERCUBE_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            // In the child: only calls that are safe between fork and exec.
            if (chdir(work.c_str()) != 0) _exit(126);
            if (input == Input::kClosed) {
                close(0);
            } else {
                const int in = open("/dev/null", O_RDONLY);
                dup2(in, 0);
            }
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0) _exit(126);
            dup2(out, 1);
            dup2(err, 2);
            if (max_file_bytes != RLIM_INFINITY) {
                // A disk that fills up: writes past the limit fail instead of killing.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{max_file_bytes, max_file_bytes};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        Outcome o;
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) {
            ADD_FAILURE() << "could not run " << HYPERCUBE_BINARY;
            return o;
        }
        if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
        o.out = ReadFile(out_path);
        o.err = ReadFile(err_path);
        return o;
    }

    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work_))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path root_;
    fs::path work_;
};

// ---- Help ---------------------------------------------------------------------------------

TEST_F(CommandLine, HelpNamesEveryOption) {
    const Outcome o = Run({"--help"});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_TRUE(o.err.empty()) << o.err;
    for (const char* option : {"--help", "--headless", "--adapter", "--memory", "--keys",
                               "--keys-file", "--screenshot", "--trace", "--gif", "--scale",
                               "--scaling", "--fullscreen", "--palette", "--playback-fps"})
        EXPECT_TRUE(Contains(o.out, option)) << option;
    // The adapter names and the pool's range are explained too.
    for (const char* word : {"vga", "ega", "cga", "hercules", "none", "655360", "<Esc>", "<lt>",
                             "Alt+Enter", "Ctrl+F5", "Ctrl+Shift+F5"})
        EXPECT_TRUE(Contains(o.out, word)) << word;
    EXPECT_TRUE(Written().empty());
}

// ---- Bad input: a clear message, exit code 2, nothing written -----------------------------

struct BadInput {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> says;  // parts the message must hold
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

class BadCommandLine : public CommandLine, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadCommandLine, ClearMessageExitTwoNothingWritten) {
    const BadInput& b = GetParam();
    // Every output is asked for (unless the case is about one), so that nothing being
    // written is seen. The case's own arguments come last: a missing value stays missing.
    std::vector<std::string> args{"--headless"};
    for (const char* output : {"--screenshot", "--trace", "--gif"}) {
        const bool named = std::any_of(b.args.begin(), b.args.end(), [&](const std::string& a) {
            return a.rfind(output, 0) == 0 &&
                   (a.size() == std::string(output).size() || a[std::string(output).size()] == '=');
        });
        if (!named) {
            args.push_back(output);
            args.push_back(std::string("out") + (output + 2));
        }
    }
    fs::create_directory(root_ / "input");
    WriteFile(root_ / "input" / "bad.keys", "11<Foo>22\n");
    for (std::string a : b.args) {
        // @input/ stands for the folder of the case's input files.
        if (a.rfind("@input/", 0) == 0) a = (root_ / "input" / a.substr(7)).string();
        args.push_back(a);
    }
    const Outcome o = Run(args);
    EXPECT_EQ(o.exit_code, 2) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_TRUE(Contains(o.err, "hypercube: ")) << o.err;
    for (const std::string& part : b.says)
        EXPECT_TRUE(Contains(o.err, part)) << "no \"" << part << "\" in: " << o.err;
    EXPECT_EQ(Written(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        BadInput{"UnknownOption", {"--bogus"}, {"--bogus"}},
        BadInput{"UnknownShortOption", {"-q"}, {"-q"}},
        BadInput{"StrayArgument", {"stray"}, {"stray"}},
        BadInput{"MemoryWithoutValue", {"--memory"}, {"--memory"}},
        BadInput{"AdapterWithoutValue", {"--adapter"}, {"--adapter"}},
        BadInput{"KeysWithoutValue", {"--keys"}, {"--keys"}},
        BadInput{"ScreenshotWithoutValue", {"--screenshot"}, {"--screenshot"}},
        BadInput{"AdapterMda", {"--adapter", "mda"}, {"--adapter", "mda"}},
        BadInput{"AdapterEmpty", {"--adapter", ""}, {"--adapter"}},
        BadInput{"AdapterHerc", {"--adapter", "herc"}, {"--adapter", "herc"}},
        BadInput{"AdapterNumberAndText", {"--adapter", "9x"}, {"--adapter", "9x"}},
        BadInput{"AdapterNumberTooLarge", {"--adapter", "99999"}, {"--adapter", "99999"}},
        BadInput{"MemoryZero", {"--memory", "0"}, {"--memory", "\"0\"", "655360"}},
        BadInput{"MemoryNegative", {"--memory", "-5"}, {"--memory", "-5"}},
        BadInput{"MemoryNegativeJoined", {"--memory=-5"}, {"--memory", "-5"}},
        BadInput{"MemoryAboveTheLimit", {"--memory", "655361"}, {"--memory", "655361", "655360"}},
        BadInput{"MemoryHuge",
                 {"--memory", "99999999999999999999"},
                 {"--memory", "99999999999999999999"}},
        BadInput{"MemoryNotANumber", {"--memory", "12ab"}, {"--memory", "12ab"}},
        BadInput{"MemoryHex", {"--memory", "0x100"}, {"--memory", "0x100"}},
        BadInput{"MemoryFraction", {"--memory", "1000.5"}, {"--memory", "1000.5"}},
        BadInput{"MemoryEmpty", {"--memory", ""}, {"--memory"}},
        BadInput{"KeysUnknownName", {"--keys", "11<Foo>"}, {"--keys", "character 3", "<Foo>"}},
        BadInput{"KeysUnclosed", {"--keys", "ab<Esc"}, {"--keys", "character 3", "not closed"}},
        BadInput{"KeysEmptyName", {"--keys", "x<>"}, {"--keys", "character 2", "empty"}},
        BadInput{"KeysFileMissing",
                 {"--keys-file", "@input/missing.keys"},
                 {"--keys-file", "missing.keys"}},
        BadInput{"KeysFileIsAFolder", {"--keys-file", "@input/"}, {"--keys-file"}},
        BadInput{"KeysFileWithABadName",
                 {"--keys-file", "@input/bad.keys"},
                 {"--keys-file", "character 3", "<Foo>"}},
        BadInput{"KeysAndKeysFile", {"--keys", "1", "--keys-file", "@input/bad.keys"}, {"--keys"}},
        BadInput{"ScreenshotFolderMissing",
                 {"--screenshot", "nowhere/shot.png"},
                 {"--screenshot", "nowhere"}},
        BadInput{"TraceFolderMissing", {"--trace", "nowhere/trace.txt"}, {"--trace", "nowhere"}},
        BadInput{"GifFolderMissing", {"--gif", "nowhere/deep/anim.gif"}, {"--gif", "nowhere"}},
        BadInput{"ScreenshotIsAFolder", {"--screenshot", "."}, {"--screenshot", "directory"}},
        BadInput{"ScreenshotEmptyName", {"--screenshot", ""}, {"--screenshot"}},
        BadInput{"ScaleZero", {"--scale", "0"}, {"--scale"}},
        BadInput{"PaletteUnknown", {"--palette", "purple"}, {"--palette", "purple"}},
        BadInput{"PlaybackFpsZero", {"--playback-fps", "0"}, {"--playback-fps"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Output faults ------------------------------------------------------------------------

TEST_F(CommandLine, FullDeviceEndsWithAMessageAndAFailingCode) {
    for (const char* option : {"--screenshot", "--trace", "--gif"}) {
        const Outcome o = Run({"--headless", "--keys", "1111", option, "/dev/full"});
        EXPECT_NE(o.exit_code, 0) << option;
        EXPECT_NE(o.exit_code, -1) << option << " was killed";
        EXPECT_TRUE(Contains(o.err, "/dev/full")) << option << ": " << o.err;
        EXPECT_TRUE(Contains(o.err, "cannot write")) << option << ": " << o.err;
    }
}

// A recording of 40 turns played back twice: the trace gets a line for every frame shown.
const std::string kLongRecording = std::string(1, 'X') + std::string(40, '1') + "XCC";

// A disk that fills up part way through a file: the run fails and leaves no truncated file.
TEST_F(CommandLine, DiskFullLeavesNoTruncatedFile) {
    struct Output {
        const char* option;
        const char* file;
        rlim_t room;  // bytes the disk has left: less than the whole file
    };
    const Output outputs[] = {{"--screenshot", "shot.png", 200},
                              {"--trace", "trace.txt", 300},
                              {"--gif", "anim.gif", 1000}};
    for (const Output& out : outputs) {
        const Outcome o = Run({"--headless", "--keys", kLongRecording, out.option, out.file},
                              Input::kDevNull, out.room);
        EXPECT_NE(o.exit_code, 0) << out.option;
        EXPECT_NE(o.exit_code, -1) << out.option << " killed";
        EXPECT_TRUE(Contains(o.err, out.file)) << out.option << ": " << o.err;
        EXPECT_EQ(Written(), std::vector<std::string>{}) << out.option;
    }
    // The same run with room to spare writes them all, so the limit was the cause.
    const Outcome o = Run({"--headless", "--keys", kLongRecording, "--trace", "trace.txt",
                           "--screenshot", "shot.png", "--gif", "anim.gif"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    for (const Output& out : outputs)
        EXPECT_GT(fs::file_size(work_ / out.file), out.room) << out.file;
}

// A failed write does not cost the file that stood there before.
TEST_F(CommandLine, FailedWriteKeepsTheEarlierFile) {
    WriteFile(work_ / "shot.png", "earlier picture");
    const Outcome o = Run({"--headless", "--keys", kLongRecording, "--screenshot", "shot.png"},
                          Input::kDevNull, 200);
    EXPECT_NE(o.exit_code, 0);
    EXPECT_TRUE(Contains(o.err, "shot.png")) << o.err;
    EXPECT_EQ(ReadFile(work_ / "shot.png"), "earlier picture");
    EXPECT_EQ(Written(), std::vector<std::string>{"shot.png"});
}

// Places no one may create a file in, root included.
TEST_F(CommandLine, ReadOnlyPlaceEndsWithAMessageAndAFailingCode) {
    int tried = 0;
    for (const char* place : {"/sys/hypercube-shot.png", "/proc/hypercube-shot.png"}) {
        // Only where the place really refuses a new file, as on every Linux with these mounted.
        if (std::FILE* probe = std::fopen(place, "wb")) {
            std::fclose(probe);
            std::remove(place);
            continue;
        }
        ++tried;
        for (const char* option : {"--screenshot", "--trace", "--gif"}) {
            const Outcome o = Run({"--headless", "--keys", "11", option, place});
            EXPECT_NE(o.exit_code, 0) << option << " " << place;
            EXPECT_NE(o.exit_code, -1) << option << " " << place << " killed";
            EXPECT_TRUE(Contains(o.err, place)) << o.err;
            EXPECT_TRUE(Contains(o.err, "cannot write")) << o.err;
            EXPECT_FALSE(fs::exists(place));
        }
    }
    if (tried == 0) GTEST_SKIP() << "no read-only place on this machine";
}

// ---- What a headless run writes -----------------------------------------------------------

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> gray;  // one byte a pixel
};

Picture DecodePng(const fs::path& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "not a PNG: " << path << ": " << image.message;
        return p;
    }
    image.format = PNG_FORMAT_GRAY;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.gray.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.gray.data(), 0, nullptr)) {
        ADD_FAILURE() << "PNG did not decode: " << image.message;
        png_image_free(&image);
    }
    return p;
}

void ExpectPictureIsScreen(const Picture& p, const platform::Screen& s) {
    ASSERT_EQ(p.width, s.width);
    ASSERT_EQ(p.height, s.height);
    int lit = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t g = p.gray[static_cast<std::size_t>(y) * p.width + x];
            ASSERT_TRUE(g == 0 || g == 255) << "not black or white at " << x << "," << y;
            ASSERT_EQ(g == 255, s.At(x, y) == 1) << "pixel " << x << "," << y;
            lit += g == 255;
        }
    EXPECT_GT(lit, 500);  // the panel and the figure are there
}

TEST_F(CommandLine, ScreenshotIsTheScreenPixelForPixel) {
    const Outcome o = Run({"--headless", "--keys", "1111", "--screenshot", "out.png"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(o.err.empty()) << o.err;
    EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
    const Picture p = DecodePng(work_ / "out.png");
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 200);
    ExpectPictureIsScreen(p, testing_support::RunProgram("1111").screen);
}

TEST_F(CommandLine, HerculesScreenshotFromAKeyFile) {
    WriteFile(root_ / "turns.keys", "1111\n");
    const Outcome o = Run({"--headless", "--adapter", "hercules", "--keys-file",
                           (root_ / "turns.keys").string(), "--screenshot", "herc.png"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const Picture p = DecodePng(work_ / "herc.png");
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 348);
    testing_support::Setup hercules;
    hercules.adapter = "hercules";
    ExpectPictureIsScreen(p, testing_support::RunProgram("1111", hercules).screen);
}

TEST_F(CommandLine, NoAdapterReportsAndExitsOneWithoutInput) {
    for (Input input : {Input::kDevNull, Input::kClosed}) {
        const Outcome o = Run({"--headless", "--adapter", "none"}, input);
        EXPECT_EQ(o.exit_code, 1) << o.err;
        const auto lines = Lines(o.out);
        ASSERT_EQ(lines.size(), 2u) << o.out;
        EXPECT_EQ(lines[0], "Don't recognize graphics hardware.");
        EXPECT_EQ(lines[1].rfind("Graphics error: ", 0), 0u) << lines[1];
        EXPECT_GT(lines[1].size(), std::string("Graphics error: ").size()) << "no message";
    }
}

TEST_F(CommandLine, PoolTooSmallForTheDriverReportsNotEnoughMemory) {
    const Outcome o = Run({"--headless", "--memory", "1000", "--keys", "1"});
    EXPECT_EQ(o.exit_code, 1) << o.err;
    const auto lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 1u) << o.out;
    EXPECT_EQ(lines[0].rfind("Graphics error: ", 0), 0u) << lines[0];
    EXPECT_TRUE(Contains(lines[0], "memory")) << lines[0];
}

// A recording that runs out of memory beeps: 440 Hz for 300 ms of virtual time.
TEST_F(CommandLine, TraceShowsTheBeepWhenMemoryRunsOut) {
    const Outcome o = Run({"--headless", "--memory", "20000", "--keys",
                           std::string(1, 'X') + std::string(12, '1'), "--trace", "trace.txt"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const auto lines = Lines(ReadFile(work_ / "trace.txt"));
    const auto tone = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return Contains(l, " tone 440 Hz");
    });
    ASSERT_NE(tone, lines.end()) << ReadFile(work_ / "trace.txt");
    ASSERT_LT(tone + 2, lines.end());
    // "<ms> tone 440 Hz", "<ms> wait 300 ms", "<ms + 300> tone off"
    const long at = std::stol(*tone);
    EXPECT_EQ(*tone, std::to_string(at) + " tone 440 Hz");
    EXPECT_EQ(*(tone + 1), std::to_string(at) + " wait 300 ms");
    EXPECT_EQ(*(tone + 2), std::to_string(at + 300) + " tone off");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return Contains(l, "tone 440"); }),
              1);
    EXPECT_EQ(lines.back(), std::to_string(at + 300) + " end 0");
}

TEST_F(CommandLine, EscapeAndUsedUpScriptsEndWithZero) {
    for (const char* keys : {"", "1", "1<Esc>", "<Esc>1111"}) {
        const Outcome o = Run({"--headless", "--keys", keys});
        EXPECT_EQ(o.exit_code, 0) << keys << ": " << o.err;
        EXPECT_TRUE(o.err.empty()) << keys << ": " << o.err;
    }
}

}  // namespace

#endif  // HYPERCUBE_BINARY
