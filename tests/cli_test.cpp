// The real program from the command line: help, bad input, output faults, and what a
// headless run writes.
#include <fcntl.h>
#include <gif_lib.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "harness.hpp"
#include "platform/start/options.hpp"

#ifdef HYPERCUBE_BINARY

namespace {

namespace fs = std::filesystem;

// ---- Help ---------------------------------------------------------------------------------

TEST_F(CommandLine, HelpNamesEveryOption) {
    // A help request must end with 0 and leave standard error empty. The option names come from
    // OptionNames() rather than from a list in the test, so an option added there without a help
    // line of its own makes this test fail.
    const Outcome o = Run({"--help"});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_TRUE(o.err.empty()) << o.err;
    // Each option the parser takes heads a help line of its own ("-h,--help" names two).
    const std::vector<std::string> options = platform::OptionNames();
    // This floor keeps the loop over the options from passing without checking anything: an empty
    // or nearly empty list would otherwise find no option missing.
    EXPECT_GE(options.size(), 10u);
    std::vector<std::string> headed;
    for (const std::string& line : Lines(o.out)) {
        // Only a line that begins with two blanks and a dash counts as the head of an option. An
        // option merely mentioned in another one's description is therefore not taken as listed.
        if (line.rfind("  -", 0) != 0) continue;
        // The names run from the third character to the next blank and are split at commas. For "
        // -h,--help   text" the first substr gives "  -h,--help", the second drops the indent, and
        // getline yields "-h" and "--help". A line with no further blank is taken whole, since
        // find then returns npos.
        std::istringstream names(line.substr(0, line.find(' ', 2)).substr(2));
        for (std::string name; std::getline(names, name, ',');) headed.push_back(name);
    }
    for (const std::string& option : options) {
        const bool listed = std::find(headed.begin(), headed.end(), option) != headed.end();
        EXPECT_TRUE(listed) << option << " has no line of its own in:\n" << o.out;
    }
    // The adapter names and the pool's range are explained too.
    for (const char* word : {"vga", "ega", "cga", "hercules", "none", "655360", "<Esc>", "<lt>",
                             "Alt+Enter", "Ctrl+F5", "Ctrl+Shift+F5", "Ctrl+F6", "Ctrl+F7"})
        EXPECT_TRUE(Contains(o.out, word)) << word;
    // A number's option shows what it takes by one name, not the library's "N:N".
    EXPECT_TRUE(Contains(o.out, "--scale N ")) << o.out;
    // The blank after the placeholder is part of the check: a longer placeholder that merely
    // begins with these letters would not match.
    EXPECT_TRUE(Contains(o.out, "--playback-fps FPS ")) << o.out;
    EXPECT_FALSE(Contains(o.out, ":N")) << o.out;
    EXPECT_TRUE(Written().empty());
}

// ---- Bad input: a clear message, exit code 2, nothing written -----------------------------

// before<name>, built in steps (a long concatenation confuses a compiler's overlap check).
std::string Bracketed(const std::string& before, const std::string& name) {
    std::string out = before;
    out += '<';
    out += name;
    out += '>';
    return out;
}

// One row of the table of refused command lines. The name becomes the last part of the test's
// name, so it must be unique and hold only letters, digits and underscores, as GoogleTest demands.
// The parts in says are looked for one by one, so their order in the message does not matter.
struct BadInput {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> says;  // parts the message must hold
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// BadInput. A failing case is then printed by its name and not as a dump of the struct's bytes.
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

// Joins the fixture that runs the program with the table's rows. GoogleTest builds a fresh fixture
// for each row, so no row starts with the files of another.
class BadCommandLine : public CommandLine, public ::testing::WithParamInterface<BadInput> {};

// Builds one command line from --headless, the outputs the row does not name and the row's own
// arguments, runs it, and then checks three things: the exit code 2, the wording of the message,
// and that no output appeared although outputs were asked for.
TEST_P(BadCommandLine, ClearMessageExitTwoNothingWritten) {
    const BadInput& b = GetParam();
    // Every output is asked for (unless the case is about one), so that nothing being
    // written is seen. The case's own arguments come last: a missing value stays missing.
    std::vector<std::string> args{"--headless"};
    for (const char* output : {"--screenshot", "--trace", "--gif"}) {
        // An output is named when an argument is the option itself or the option followed by "=".
        // For "--gif=a.gif" the prefix matches and the character at index 5 is "=". Were the
        // default added as well, the option would be given twice and the row could be refused for
        // that instead of for its own fault.
        const bool named = std::any_of(b.args.begin(), b.args.end(), [&](const std::string& a) {
            return a.rfind(output, 0) == 0 &&
                   (a.size() == std::string(output).size() || a[std::string(output).size()] == '=');
        });
        if (!named) {
            args.push_back(output);
            // Adding 2 skips the dashes, so "--gif" gets the file "outgif". The name is relative
            // and so lands in the folder that Written() looks at.
            args.push_back(std::string("out") + (output + 2));
        }
    }
    // The input files lie beside the run's folder and not in it, so they do not count as written
    // when the test later expects Written() to be empty.
    fs::create_directory(root_ / "input");
    WriteFile(root_ / "input" / "bad.keys", "11<Foo>22\n");
    WriteFile(root_ / "input" / "lines.keys", "1111\nX22X\nccc<Bad>\n");
    // One byte more than the limit is the shortest file that must be refused. It is made for its
    // own row alone, which spares the others the writing of a large file. Turning one side into a
    // string makes the comparison one of text and not of pointers.
    if (b.name == std::string("KeysFileOverTheLimit"))
        WriteFile(root_ / "input" / "huge.keys",
                  std::string(platform::kMaxKeyScriptBytes + 1, '1'));
    // Taken by value, because the argument may be rewritten while the row is constant. "@input/"
    // is 7 characters long, so "@input/bad.keys" becomes the path of bad.keys in the input folder,
    // and "@input/" alone becomes the folder itself, which the rows about a folder given as a key
    // file need.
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
    EXPECT_FALSE(Contains(o.err, "At Most")) << "the library's words: " << o.err;
    // Our own words, and short whatever the input: the message and the hint to --help.
    EXPECT_LE(Lines(o.err).size(), 2u) << o.err;
    // Together with the limit of two lines this catches a message that repeats its input in full:
    // KeysVeryLongName passes a key name of 100000 characters, which must be cut before it is
    // shown.
    EXPECT_LT(o.err.size(), 400u) << o.err;
    EXPECT_EQ(Written(), std::vector<std::string>{});
}

// The rows rely on what the test puts in front of them: HeadlessTwice holds a single --headless
// because the test has already given one. Several rows sit just past an edge: 655361 is one above
// the largest pool, 17 one above the largest scale, 1001 one above the top frame rate, and 1048577
// one above the 1048576 MiB that make a TiB. Blanks, a plus sign and hexadecimal must be refused
// as numbers, not quietly accepted.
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
        BadInput{"AdapterNumberTooLarge",
                 {"--adapter", "99999"},
                 {"--adapter: driver number \"99999\" is out of range: -32768 to 32767"}},
        BadInput{"ScaleEmptyAfterEquals", {"--scale="}, {"--scale: no value after \"=\""}},
        BadInput{
            "MisspeltOption", {"--scal", "3"}, {"unknown option --scal; did you mean --scale?"}},
        // Our own message, not the parser's, for a dash too many.
        BadInput{
            "ThreeDashes", {"---scale", "3"}, {"unknown option ---scale; did you mean --scale?"}},
        BadInput{"FullscreenMaybe",
                 {"--fullscreen=maybe"},
                 {"--fullscreen: true or false, not \"maybe\""}},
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
        BadInput{"KeysUnknownName", {"--keys", "11<Foo>"}, {"--keys", "line 1, column 3", "<Foo>"}},
        BadInput{
            "KeysUnclosed", {"--keys", "ab<Esc"}, {"--keys", "line 1, column 3", "not closed"}},
        BadInput{"KeysEmptyName", {"--keys", "x<>"}, {"--keys", "line 1, column 2", "empty"}},
        BadInput{"KeysRepeatCountZero",
                 {"--keys", "12<3*0>"},
                 {"--keys", "line 1, column 3", "repeat count \"0\""}},
        BadInput{"KeysFileMissing",
                 {"--keys-file", "@input/missing.keys"},
                 {"--keys-file", "missing.keys"}},
        BadInput{"KeysFileIsAFolder", {"--keys-file", "@input/"}, {"--keys-file"}},
        BadInput{"KeysFileWithABadName",
                 {"--keys-file", "@input/bad.keys"},
                 {"--keys-file", "line 1, column 3", "<Foo>"}},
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
        BadInput{"PlaybackFpsZero", {"--playback-fps", "0"}, {"--playback-fps"}},
        BadInput{"MaxPicturesZero", {"--max-pictures", "0"}, {"--max-pictures"}},
        BadInput{"MaxOutputOverATebibyte", {"--max-output-mib", "1048577"}, {"--max-output-mib"}},
        BadInput{"ScaleNotANumber", {"--scale", "abc"}, {"--scale", "\"abc\" is not a number"}},
        BadInput{"ScaleOutOfRange", {"--scale", "17"}, {"--scale", "\"17\" is out of range", "16"}},
        BadInput{"ScaleHex", {"--scale", "0x0a"}, {"--scale", "\"0x0a\" is not a number"}},
        BadInput{"ScaleWithAPlus", {"--scale", "+3"}, {"--scale", "not a number"}},
        BadInput{"PlaybackFpsLeadingBlank",
                 {"--playback-fps", " 10"},
                 {"--playback-fps", "\" 10\" is not a number"}},
        BadInput{"PlaybackFpsTrailingBlank",
                 {"--playback-fps", "10 "},
                 {"--playback-fps", "\"10 \" is not a number"}},
        BadInput{"PlaybackFpsOutOfRange",
                 {"--playback-fps", "1001"},
                 {"--playback-fps", "out of range", "1000"}},
        BadInput{"PlaybackFpsHuge",
                 {"--playback-fps", "99999999999999999999"},
                 {"--playback-fps", "out of range"}},
        BadInput{"MemoryLeadingBlank", {"--memory", " 1000"}, {"--memory", "not a whole number"}},
        BadInput{"MemoryTrailingBlank", {"--memory", "1000 "}, {"--memory", "not a whole number"}},
        BadInput{
            "ScaleTwice", {"--scale", "2", "--scale", "3"}, {"--scale is given more than once"}},
        BadInput{"HeadlessTwice", {"--headless"}, {"--headless is given more than once"}},
        BadInput{"ScreenshotTwice",
                 {"--screenshot", "a.png", "--screenshot", "b.png"},
                 {"--screenshot is given more than once"}},
        BadInput{"KeysFileMissingSaysWhy",
                 {"--keys-file", "@input/missing.keys"},
                 {"--keys-file", "missing.keys", "No such file or directory"}},
        BadInput{"KeysFileIsAFolderSaysSo", {"--keys-file", "@input/"}, {"is a folder"}},
        BadInput{"KeysFileEndless", {"--keys-file", "/dev/zero"}, {"--keys-file", "longer", "MiB"}},
        BadInput{"KeysFileOverTheLimit",
                 {"--keys-file", "@input/huge.keys"},
                 {"--keys-file", "huge.keys", "longer", "MiB"}},
        BadInput{"KeysFileBadNameOnItsLine",
                 {"--keys-file", "@input/lines.keys"},
                 {"--keys-file", "line 3, column 4", "<Bad>"}},
        BadInput{"KeysVeryLongName",
                 {"--keys", Bracketed("11", std::string(100000, 'x'))},
                 {"--keys", "line 1, column 3", "unknown key name"}},
        BadInput{"KeysLowerCaseEsc", {"--keys", "1<esc>"}, {"--keys", "did you mean <Esc>?"}},
        BadInput{"ScreenshotThroughAFile",
                 {"--screenshot", "@input/bad.keys/a.png"},
                 {"--screenshot", "bad.keys is a file, not a folder"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Output faults ------------------------------------------------------------------------

TEST_F(CommandLine, FullDeviceEndsWithAMessageAndAFailingCode) {
    // A full device of the test's own where it can make one: a fault then replaces that
    // one, never the system's.
    std::string full = (root_ / "full").string();
    // Device 1,7 is Linux's full device: opening it works and each write fails for lack of space.
    // Making a node needs privileges, so an ordinary user's mknod fails and the test falls back to
    // the system's node.
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) full = "/dev/full";
    for (const char* option : {"--screenshot", "--trace", "--gif"}) {
        const Outcome o = Run({"--headless", "--keys", "1111", option, full});
        EXPECT_NE(o.exit_code, 0) << option;
        // An exit code of -1 stands for a run that was ended by a signal. It differs from 0, so
        // the check before it would let a crash through as a proper failure.
        EXPECT_NE(o.exit_code, -1) << option << " was killed";
        EXPECT_TRUE(Contains(o.err, full)) << option << ": " << o.err;
        EXPECT_TRUE(Contains(o.err, "cannot write")) << option << ": " << o.err;
    }
}

// A recording of 40 turns played back twice: the trace gets a line for every frame shown.
const std::string kLongRecording = std::string(1, 'X') + std::string(40, '1') + "XCC";

// A disk that fills up part way through a file: the run fails and leaves no truncated file.
TEST_F(CommandLine, DiskFullLeavesNoTruncatedFile) {
    // Each output is tried alone, with its own limit, and then all three are written once without
    // one. The second part is needed because a run that failed for some other reason would satisfy
    // the first part just as well.
    struct Output {
        const char* option;
        const char* file;
        rlim_t room;  // bytes the disk has left: less than the whole file
    };
    // Each limit must let the file begin and then stop it. The sizes compared at the end of the
    // test prove that the whole files are larger, so a shorter script or a tighter encoding that
    // ends below a limit shows up there.
    const Output outputs[] = {{"--screenshot", "shot.png", 200},
                              {"--trace", "trace.txt", 300},
                              {"--gif", "anim.gif", 1000}};
    for (const Output& out : outputs) {
        // Only one output is asked for, so the failure and the name in the message can belong to
        // nothing else. The second argument is there to reach the third, which sets the room.
        const Outcome o = Run({"--headless", "--keys", kLongRecording, out.option, out.file},
                              Input::kDevNull, out.room);
        EXPECT_NE(o.exit_code, 0) << out.option;
        EXPECT_NE(o.exit_code, -1) << out.option << " killed";
        EXPECT_TRUE(Contains(o.err, out.file)) << out.option << ": " << o.err;
        // Nothing at all may be left, neither the file under its final name nor a partial one
        // under another. The next round depends on that as well, as it starts in the same folder.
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
    // This text is no picture, so any part of a new one written over it would be seen. A write
    // that opened the existing file and emptied it first would lose the text as soon as the limit
    // is hit.
    WriteFile(work_ / "shot.png", "earlier picture");
    const Outcome o = Run({"--headless", "--keys", kLongRecording, "--screenshot", "shot.png"},
                          Input::kDevNull, 200);
    EXPECT_NE(o.exit_code, 0);
    EXPECT_TRUE(Contains(o.err, "shot.png")) << o.err;
    EXPECT_EQ(ReadFile(work_ / "shot.png"), "earlier picture");
    // The old file must be the sole entry, so a failed write may not leave its unfinished copy
    // beside it.
    EXPECT_EQ(Written(), std::vector<std::string>{"shot.png"});
}

// Places no one may create a file in, root included.
TEST_F(CommandLine, ReadOnlyPlaceEndsWithAMessageAndAFailingCode) {
    // Counts the places that refused the probe, so that a machine where neither does reports a
    // skipped test and not a pass that checked nothing.
    int tried = 0;
    for (const char* place : {"/sys/hypercube-shot.png", "/proc/hypercube-shot.png"}) {
        // Only where the place really refuses a new file, as on every Linux with these mounted.
        if (std::FILE* probe = std::fopen(place, "wb")) {
            // The probe succeeded, so this place takes files: the probe is removed again and the
            // place passed over, since expecting a failure there would be wrong.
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

// Reads a PNG with libpng's simplified interface into one gray byte a pixel. Failures are recorded
// with ADD_FAILURE, because a function that returns a value cannot use the fatal macros. If the
// file cannot be opened or is no PNG, the picture stays 0 by 0 and the caller's size check fails
// too.
Picture DecodePng(const fs::path& path) {
    Picture p;
    png_image image{};
    // libpng refuses an image structure whose version is not set, so this must come before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "not a PNG: " << path << ": " << image.message;
        return p;
    }
    // The format has to be chosen between the two read calls and before the buffer is sized,
    // because PNG_IMAGE_SIZE depends on it: 640 by 200 in gray needs 128000 bytes, and a colour
    // format would need several times as many. The zero passed later as the row stride means rows
    // packed without gaps.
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

// Compares a decoded file with a screen, pixel by pixel. The sizes are asserted first because the
// loops run over the screen's size while indexing the file's pixels. A fatal assertion leaves just
// this helper, so the calling test goes on after it.
void ExpectPictureIsScreen(const Picture& p, const platform::Screen& s) {
    ASSERT_EQ(p.width, s.width);
    ASSERT_EQ(p.height, s.height);
    int lit = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // Rows follow one another from the top, so with a width of 640 the pixel at x 3, y 2
            // is byte 2 * 640 + 3 = 1283.
            const std::uint8_t g = p.gray[static_cast<std::size_t>(y) * p.width + x];
            ASSERT_TRUE(g == 0 || g == 255) << "not black or white at " << x << "," << y;
            // White must match a lit pixel in both directions: a pixel too many fails as well as
            // one that is missing.
            ASSERT_EQ(g == 255, s.At(x, y) == 1) << "pixel " << x << "," << y;
            lit += g == 255;
        }
    EXPECT_GT(lit, 500);  // the panel and the figure are there
}

// Compares two runs of the same keys: the real program writing a file, and the harness running the
// program inside the test. A difference therefore points at the command line or the PNG writer,
// while a change in the drawing itself alters both sides alike and goes unnoticed here.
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

// A repeat count on the command line presses the key that often.
TEST_F(CommandLine, ARepeatCountTypesTheKeyThatOften) {
    // The expected run has its thirteen ones and two arrows spelt out. If it used the repeat form
    // as well, a wrong count would appear on both sides and cancel out.
    const Outcome o = Run({"--headless", "--keys", "<1*13><Right*2>w", "--screenshot", "out.png"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    ExpectPictureIsScreen(DecodePng(work_ / "out.png"),
                          testing_support::RunProgram("1111111111111<Right><Right>w").screen);
}

TEST_F(CommandLine, HerculesScreenshotFromAKeyFile) {
    // The file ends with a newline while the expected run gets the bare "1111". The pictures match
    // only if the line end does not act as a key that changes the screen.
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
    // With no adapter the program asks for input after its message. Neither an empty input nor a
    // closed one may make it hang or change its exit code.
    for (Input input : {Input::kDevNull, Input::kClosed}) {
        const Outcome o = Run({"--headless", "--adapter", "none"}, input);
        EXPECT_EQ(o.exit_code, 1) << o.err;
        const auto lines = Lines(o.out);
        ASSERT_EQ(lines.size(), 2u) << o.out;
        EXPECT_EQ(lines[0], "Don't recognize graphics hardware.");
        // rfind with position 0 tries a match at the very start and nowhere else, so this is a
        // test for a prefix. The next check then wants some text behind it.
        EXPECT_EQ(lines[1].rfind("Graphics error: ", 0), 0u) << lines[1];
        EXPECT_GT(lines[1].size(), std::string("Graphics error: ").size()) << "no message";
    }
}

TEST_F(CommandLine, PoolTooSmallForTheDriverReportsNotEnoughMemory) {
    // 1000 is a size the option accepts, so the run is not refused with 2: it starts, fails to get
    // its graphics and ends with 1. Unlike the run without an adapter it prints a single line.
    const Outcome o = Run({"--headless", "--memory", "1000", "--keys", "1"});
    EXPECT_EQ(o.exit_code, 1) << o.err;
    const auto lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 1u) << o.out;
    EXPECT_EQ(lines[0].rfind("Graphics error: ", 0), 0u) << lines[0];
    EXPECT_TRUE(Contains(lines[0], "memory")) << lines[0];
}

// A recording that runs out of memory beeps: 440 Hz for 300 ms of virtual time.
TEST_F(CommandLine, TraceShowsTheBeepWhenMemoryRunsOut) {
    // X starts the recording and each turn after it needs a block for its frame. Twelve turns ask
    // for more than a pool of 20000 bytes can give, so the memory runs out before the keys do.
    const Outcome o = Run({"--headless", "--memory", "20000", "--keys",
                           std::string(1, 'X') + std::string(12, '1'), "--trace", "trace.txt"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const auto lines = Lines(ReadFile(work_ / "trace.txt"));
    const auto tone = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return Contains(l, " tone 440 Hz");
    });
    // Both assertions must be fatal: the lines below read the found line and the two after it,
    // which may not exist in a trace that stops early.
    ASSERT_NE(tone, lines.end()) << ReadFile(work_ / "trace.txt");
    ASSERT_LT(tone + 2, lines.end());
    // "<ms> tone 440 Hz", "<ms> wait 300 ms", "<ms + 300> tone off"
    const long at = std::stol(*tone);
    // The time is read from the front of the line, as stol stops at the blank, and the whole line
    // is then rebuilt from it. With a beep at 1200 the three lines must begin with 1200, 1200 and
    // 1500, so the 300 ms are counted exactly on the virtual clock.
    EXPECT_EQ(*tone, std::to_string(at) + " tone 440 Hz");
    EXPECT_EQ(*(tone + 1), std::to_string(at) + " wait 300 ms");
    EXPECT_EQ(*(tone + 2), std::to_string(at + 300) + " tone off");
    // The beep may sound once only: the turns still in the script after it must not try to record
    // and beep again.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return Contains(l, "tone 440"); }),
              1);
    // The end carries the same time as the tone's stop, which shows that the remaining keys take
    // no virtual time.
    EXPECT_EQ(lines.back(), std::to_string(at + 300) + " end 0");
}

// Four ways a script can end without being an error: no keys at all, running out in the middle,
// leaving by Escape, and leaving by Escape with keys unused. All must be silent as well as
// successful.
TEST_F(CommandLine, EscapeAndUsedUpScriptsEndWithZero) {
    for (const char* keys : {"", "1", "1<Esc>", "<Esc>1111"}) {
        const Outcome o = Run({"--headless", "--keys", keys});
        EXPECT_EQ(o.exit_code, 0) << keys << ": " << o.err;
        EXPECT_TRUE(o.err.empty()) << keys << ": " << o.err;
    }
}

TEST_F(CommandLine, WithoutAKeyScriptItSaysWhereTheRunEnded) {
    // Compared as the complete standard error and not as a part of it, so a second line or a
    // changed word fails the test.
    const std::string said =
        "hypercube: no key script (--keys, --keys-file), so the run ended when the program "
        "first asked for a key\n";
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    } cases[] = {
        {{"--headless"}, 0, said},
        {{"--headless", "--screenshot", "out.png", "--adapter", "hercules"}, 0, said},
        // A script, even an empty one, ends where the user put its end.
        {{"--headless", "--keys", ""}, 0, ""},
        {{"--headless", "--keys", "1"}, 0, ""},
        {{"--headless", "--keys", "<Esc>"}, 0, ""},
        // No key asked: graphics never started.
        {{"--headless", "--adapter", "none"}, 1, ""},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.exit_code, c.exit_code) << c.args.size() << " args: " << o.err;
        EXPECT_EQ(o.err, c.err) << c.args.size() << " args";
    }
    // The picture is still the one the program showed when it asked.
    ASSERT_TRUE(fs::exists(work_ / "out.png"));
    // Of the runs above only the Hercules one asked for a picture, so out.png is its own. The
    // harness gets an empty script to reach the same point, the first request for a key.
    testing_support::Setup hercules;
    hercules.adapter = "hercules";
    ExpectPictureIsScreen(DecodePng(work_ / "out.png"),
                          testing_support::RunProgram("", hercules).screen);
}

// ---- Work bounded: a short script that plays a recording millions of times -----------------

// Twenty-three characters: a 200-frame recording played 8,388,405 times (some 1.7 billion
// pictures, hours of work and hundreds of GB of GIF without a limit).
std::vector<int> GifDelays(const fs::path& path);  // below

// One X, 200 turns and another X make the recording, and each C plays it once. That is 202 +
// 8388405 = 8388607 keys in all, the number the checks on the keys left start from.
constexpr const char* kEndlessPlayBack = "X<1*200>X<C*8388405>";

// How many of the script's keys the stop line says were left.
std::size_t KeysLeft(const std::string& err) {
    // The number is read straight after the marker and ends at the first character that is no
    // digit. Without the marker the result is 0, which fails the lower bounds of both callers, so
    // a missing stop line cannot pass for a small count.
    const std::string marker = "stopped with ";
    const std::size_t at = err.find(marker);
    if (at == std::string::npos) return 0;
    return std::stoul(err.substr(at + marker.size()));
}

// Counts the lines that end in the given text. The length is compared first because the sizes are
// unsigned: for a line shorter than the ending the subtraction would wrap round to a huge
// position. The blank in front of an ending such as " putimage" keeps it from matching the tail of
// a longer word.
std::size_t CountLines(const std::string& text, const std::string& ending) {
    std::size_t n = 0;
    for (const std::string& line : Lines(text))
        if (line.size() >= ending.size() &&
            line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            ++n;
    return n;
}

// Reaching the limit is an ordinary end and not a failure: the exit code is 0, one line says why
// the run stopped and which option raises the limit, and both outputs are still written whole.
TEST_F(CommandLine, APictureLimitStopsTheRunWithALineAndWritesWhatWasAsked) {
    const Outcome o = Run({"--headless", "--keys", kEndlessPlayBack, "--max-pictures", "1000",
                           "--trace", "trace.txt", "--screenshot", "shot.png"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
    EXPECT_TRUE(Contains(o.err, "1000 pictures")) << o.err;
    EXPECT_TRUE(Contains(o.err, "--max-pictures raises it")) << o.err;
    EXPECT_EQ(Written(), (std::vector<std::string>{"shot.png", "trace.txt"}));
    // Stopped at the first key read past the limit: within one play back of it.
    const std::string trace = ReadFile(work_ / "trace.txt");
    const std::size_t frames = CountLines(trace, " putimage");
    // The 202 taken off allow for the keys before the first C, one X, 200 turns and one X, whose
    // pictures are not play back lines. At least 798 of the 1000 must therefore come from play
    // back.
    EXPECT_GE(frames, 1000u - 202u);
    EXPECT_LE(frames, 1000u);
    EXPECT_TRUE(Contains(trace, " end 0")) << trace.substr(trace.size() - 200);
    // The run can take only a few keys beyond the 202 of the recording, because each play back
    // uses up about 200 pictures. Of 8388607 keys well over 8388000 must be left, so a smaller
    // number would mean the limit acted far too late.
    EXPECT_GT(KeysLeft(o.err), 8388000u) << o.err;
}

// The picture a stopped run saves is the one after exactly the keys it took.
TEST_F(CommandLine, AStoppedRunsScreenshotIsThePictureOfTheKeysTaken) {
    const Outcome o = Run(
        {"--headless", "--keys", "<1*5000>", "--max-pictures", "300", "--screenshot", "shot.png"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const std::size_t left = KeysLeft(o.err);
    // The bounds are fatal because the count is subtracted from 5000 below: a larger value would
    // wrap round. They also show that the limit stopped the run after some keys and long before
    // the script's end.
    ASSERT_GT(left, 4000u) << o.err;
    ASSERT_LT(left, 5000u) << o.err;
    // Replays just the keys that were taken. If 4700 are reported as left, the harness runs
    // "<1*300>", and a report that is wrong by one turn gives a different picture.
    ExpectPictureIsScreen(
        DecodePng(work_ / "shot.png"),
        testing_support::RunProgram("<1*" + std::to_string(5000 - left) + ">").screen);
}

// One row for each output that grows while the run goes on. The text in says names the output, so
// a stop caused by the other limit, that on pictures, does not satisfy the test.
struct SizeLimitCase {
    const char* name;
    const char* option;
    const char* file;
    const char* says;
};

void PrintTo(const SizeLimitCase& c, std::ostream* os) { *os << c.name; }

class OutputSizeLimit : public CommandLine, public ::testing::WithParamInterface<SizeLimitCase> {};

// A trace or a GIF stops the run once it reaches its size: the file is whole (a GIF decodes) and
// not much past the limit.
TEST_P(OutputSizeLimit, StopsTheRunAtTheSizeAndKeepsTheFileWhole) {
    // The picture limit is left at its default and the size at its smallest whole step, 1 MiB, so
    // the size has to be what ends this endless play back.
    const SizeLimitCase& c = GetParam();
    const Outcome o =
        Run({"--headless", "--keys", kEndlessPlayBack, "--max-output-mib", "1", c.option, c.file});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(Contains(o.err, c.says)) << o.err;
    EXPECT_TRUE(Contains(o.err, "--max-output-mib raises it")) << o.err;
    const auto size = fs::file_size(work_ / c.file);
    // 1 MiB is 1048576 bytes. The file may not be smaller, since the run stops once the size is
    // reached and not before, and must stay below 1048576 + 65536 = 1114112, which leaves 64 KiB
    // for what is still written before the run ends.
    EXPECT_GE(size, std::uintmax_t{1} << 20);
    EXPECT_LT(size, (std::uintmax_t{1} << 20) + (64u << 10));
    // Reading the delays decodes every frame, so a GIF cut off at the limit fails inside the
    // helper. The count guards against a file that decodes but holds hardly anything.
    if (std::string(c.option) == "--gif") {
        EXPECT_GT(GifDelays(work_ / c.file).size(), 100u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputSizeLimit,
    ::testing::Values(SizeLimitCase{"Trace", "--trace", "trace.txt", "the trace reached 1 MiB"},
                      SizeLimitCase{"Gif", "--gif", "out.gif", "the GIF reached 1 MiB"}));

TEST_F(CommandLine, HelpNamesEachWorkLimitAndItsDefault) {
    const Outcome o = Run({"--help"});
    EXPECT_TRUE(Contains(o.out, "--max-pictures N ")) << o.out;
    // The expected text is built from the constant itself, so changing a default without changing
    // the help fails here.
    EXPECT_TRUE(Contains(o.out, "default " + std::to_string(platform::kDefaultMaxPictures)))
        << o.out;
    EXPECT_TRUE(Contains(o.out, "--max-output-mib MIB ")) << o.out;
    EXPECT_TRUE(Contains(o.out, "default " + std::to_string(platform::kDefaultMaxOutputMiB)))
        << o.out;
}

// ---- Outputs that replace a file whole or leave it alone, and touch nothing else ----------

std::vector<int> GifDelays(const fs::path& path) {
    // Reads the whole GIF and returns the delay of each frame in hundredths of a second, the unit
    // of the format. A file that does not decode records a failure and gives an empty list, which
    // also fails the callers' checks on the number of frames.
    std::vector<int> delays;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // The order matters: the null test comes first, so DGifSlurp is not called on a file that did
    // not open. The same distinction decides below whether there is anything to close.
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << path << " does not decode";
        if (gif != nullptr) DGifCloseFile(gif, &error);
        return delays;
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        // Cleared for each frame, so a frame without a control block gives a delay of 0 and not
        // the value of the frame before it.
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        delays.push_back(gcb.DelayTime);
    }
    DGifCloseFile(gif, &error);
    return delays;
}

// One row: prepare fills the run's folder before the start, and check looks at the result
// afterwards; either may be null. The arguments "@full" and "@null" stand for device files whose
// path is known only once the fixture exists. The exit codes used are 0 for success, 1 for
// graphics that did not start, 2 for a request refused before the run and 3 for an output that
// could not be written.
struct OutputCase {
    const char* name;
    std::function<void(const fs::path& work)> prepare;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> says;  // parts standard error must hold
    std::function<void(const fs::path& work, const Outcome& o)> check;
    // The default lets a row leave this member out, which most rows do.
    Launch launch{};
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

// A null or full device for a test whose folder is in `root`. Root gets nodes of the test's
// own, so a fault replaces them and never the system's; anyone else may not replace the
// system's, so uses them.
fs::path DevicePath(const fs::path& root, const std::string& name) {
    // Kept apart from the creation of the node so that the check functions, which have no fixture,
    // can work out the same path from the parent of the run's folder.
    return geteuid() == 0 ? root / name : fs::path("/dev") / name;
}

class Outputs : public CommandLine, public ::testing::WithParamInterface<OutputCase> {
  protected:
    // Returns a usable device path, making the node on first use under root. A row may name the
    // same device several times, as EveryFailureIsReported does, and a second mknod on an existing
    // path would fail, hence the test for existence.
    fs::path DeviceNode(const std::string& name) {
        const fs::path node = DevicePath(root_, name);
        if (geteuid() == 0 && !fs::exists(node)) {
            // Major 1 holds Linux's memory devices: minor 7 is the full device and minor 3 the
            // null device.
            EXPECT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, name == "full" ? 7 : 3)), 0)
                << node;
        }
        return node;
    }
};

TEST_P(Outputs, AsTheUserExpects) {
    const OutputCase& c = GetParam();
    if (c.prepare) c.prepare(work_);
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a != "@full" && a != "@null") {
            args.push_back(a);
            continue;
        }
        args.push_back(DeviceNode(a.substr(1)).string());
    }
    Launch launch = c.launch;
    // "@line" leads to the file that the row's prepare function wrote beside the run's folder,
    // which is why prepare has to come first.
    if (launch.stdin_file == "@line") launch.stdin_file = (root_ / "line.txt").string();
    if (launch.stdout_file == "@full") {
        launch.stdout_file = DeviceNode("full").string();
    }
    const Outcome o = Run(args, launch);
    EXPECT_EQ(o.exit_code, c.exit_code) << o.err;
    for (const std::string& part : c.says)
        EXPECT_TRUE(Contains(o.err, part)) << "no \"" << part << "\" in: " << o.err;
    // A successful run must be silent, which rules out a warning that a row did not think of
    // listing.
    if (c.exit_code == 0) {
        EXPECT_TRUE(o.err.empty()) << o.err;
    }
    // No temporary file is ever left behind.
    for (const auto& e : fs::directory_iterator(work_))
        EXPECT_EQ(e.path().filename().string().rfind(".hypercube-", 0), std::string::npos)
            << e.path();
    if (c.check) c.check(work_, o);
}

// The script records two turns, stops and plays them back, so the trace and the GIF have a play
// back to show and not just the first screen.
const std::vector<std::string> kAllThree{"--headless",   "--keys",  "X11XC",
                                         "--screenshot", "out.png", "--trace",
                                         "trace.txt",    "--gif",   "out.gif"};

// The first list is taken by value, so the caller's own list stays as it was.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outputs,
    ::testing::Values(
        OutputCase{"OldTemporaryNamesAreLeftAlone",
                   [](const fs::path& w) {
                       // Sets traps at the names a simple scheme would use for its unfinished
                       // files: a link to another file, a folder and an ordinary file. Writing to
                       // "out.png.part" would go through the link and destroy victim.txt, and
                       // "out.gif.part" could not be opened as a file at all.
                       WriteFile(w / "victim.txt", "victim");
                       fs::create_symlink("victim.txt", w / "out.png.part");
                       fs::create_directory(w / "out.gif.part");
                       WriteFile(w / "trace.txt.part", "keep");
                   },
                   kAllThree,
                   0,
                   {},
                   [](const fs::path& w, const Outcome&) {
                       EXPECT_EQ(ReadFile(w / "victim.txt"), "victim");
                       EXPECT_TRUE(fs::is_symlink(w / "out.png.part"));
                       EXPECT_TRUE(fs::is_directory(w / "out.gif.part"));
                       EXPECT_EQ(ReadFile(w / "trace.txt.part"), "keep");
                       EXPECT_TRUE(IsWholePng(w / "out.png"));
                       EXPECT_TRUE(IsWholeGif(w / "out.gif"));
                       EXPECT_TRUE(IsTrace(ReadFile(w / "trace.txt")));
                   }},
        OutputCase{"ALinkIsWrittenThrough",
                   [](const fs::path& w) {
                       // Two kinds of link are covered: out.png leads to a file that exists and
                       // trace.txt to one that does not yet. Both targets are relative and count
                       // from the folder of the link.
                       fs::create_directory(w / "real");
                       fs::create_symlink("real/shot.png", w / "out.png");
                       WriteFile(w / "real" / "shot.png", "earlier");
                       fs::create_symlink("real/new.txt", w / "trace.txt");
                   },
                   {"--headless", "--keys", "1", "--screenshot", "out.png", "--trace", "trace.txt"},
                   0,
                   {},
                   [](const fs::path& w, const Outcome&) {
                       // Putting the finished file in place under the link's own name would
                       // replace the link. It has to survive, with the new content in the file it
                       // leads to.
                       EXPECT_TRUE(fs::is_symlink(w / "out.png"));
                       EXPECT_TRUE(fs::is_symlink(w / "trace.txt"));
                       EXPECT_TRUE(IsWholePng(w / "real" / "shot.png"));
                       EXPECT_TRUE(IsTrace(ReadFile(w / "real" / "new.txt")));
                   }},
        // /dev/stdout is such a link too; it is not named here, as a fault would replace
        // the system's own.
        OutputCase{"ALinkToTheProgramsOwnOutput",
                   [](const fs::path& w) { fs::create_symlink("/proc/self/fd/1", w / "mine"); },
                   {"--headless", "--keys", "X11XC", "--trace", "mine"},
                   0,
                   {},
                   [](const fs::path& w, const Outcome& o) {
                       // The link is resolved by the process that opens it, so "self" means the
                       // program and descriptor 1 its own standard output. The trace must
                       // therefore turn up in the captured output while the link stays a link.
                       EXPECT_TRUE(fs::is_symlink(w / "mine"));
                       EXPECT_TRUE(IsTrace(o.out)) << o.out;
                   }},
        OutputCase{"ACharacterDeviceIsWrittenInto",
                   nullptr,
                   {"--headless", "--keys", "1", "--screenshot", "@null", "--gif", "@null"},
                   0,
                   {},
                   [](const fs::path& w, const Outcome&) {
                       // Had the output been put in place by a rename, an ordinary file would now
                       // stand where the device was.
                       EXPECT_TRUE(fs::is_character_file(DevicePath(w.parent_path(), "null")));
                   }},
        OutputCase{"SameFileTwice",
                   nullptr,
                   {"--headless", "--keys", "1", "--screenshot", "same.out", "--trace", "same.out"},
                   2,
                   {"--screenshot", "--trace", "same file"},
                   [](const fs::path& w, const Outcome&) { EXPECT_TRUE(fs::is_empty(w)); }},
        OutputCase{"SameFileByAnotherPath",
                   nullptr,
                   {"--headless", "--keys", "1", "--trace", "./a.txt", "--gif", "../run/a.txt"},
                   2,
                   {"same file"},
                   [](const fs::path& w, const Outcome&) { EXPECT_TRUE(fs::is_empty(w)); }},
        OutputCase{
            "SameFileThroughALink",
            [](const fs::path& w) { fs::create_symlink("a.png", w / "b.png"); },
            {"--headless", "--keys", "1", "--screenshot", "a.png", "--gif", "b.png"},
            2,
            {"same file"},
            [](const fs::path& w, const Outcome&) { EXPECT_FALSE(fs::exists(w / "a.png")); }},
        OutputCase{
            "SameFileThroughAHardLink",
            [](const fs::path& w) {
                // Two hard links are two full names of one file and neither leads to the other, so
                // comparing resolved paths would not find the clash. The earlier text must
                // survive, as the run is refused before it opens anything for writing.
                WriteFile(w / "a.txt", "earlier");
                fs::create_hard_link(w / "a.txt", w / "b.txt");
            },
            {"--headless", "--keys", "1", "--trace", "a.txt", "--gif", "b.txt"},
            2,
            {"same file"},
            [](const fs::path& w, const Outcome&) { EXPECT_EQ(ReadFile(w / "a.txt"), "earlier"); }},
        OutputCase{"AnExistingFileKeepsItsPermissionBits",
                   [](const fs::path& w) {
                       // The two modes, 0600 and 0740, differ from each other and from what a new
                       // file usually gets, so a replacement created with default rights is
                       // noticed.
                       WriteFile(w / "trace.txt", "earlier");
                       fs::permissions(w / "trace.txt",
                                       fs::perms::owner_read | fs::perms::owner_write);
                       WriteFile(w / "out.png", "earlier");
                       fs::permissions(w / "out.png", fs::perms::owner_all | fs::perms::group_read);
                       // Root writes another user's file: it stays theirs.
                       if (geteuid() == 0) {
                           EXPECT_EQ(chown((w / "out.png").c_str(), kNobody, kNobody), 0);
                       }
                   },
                   {"--headless", "--keys", "1", "--trace", "trace.txt", "--screenshot", "out.png"},
                   0,
                   {},
                   [](const fs::path& w, const Outcome&) {
                       EXPECT_EQ(fs::status(w / "trace.txt").permissions(),
                                 fs::perms::owner_read | fs::perms::owner_write);
                       EXPECT_EQ(fs::status(w / "out.png").permissions(),
                                 fs::perms::owner_all | fs::perms::group_read);
                       EXPECT_TRUE(IsTrace(ReadFile(w / "trace.txt")));
                       EXPECT_TRUE(IsWholePng(w / "out.png"));
                       // The standard library's file status holds no owner, so the POSIX call is
                       // needed. The word struct is required because a function of the same name
                       // hides the type.
                       struct stat st {};
                       ASSERT_EQ(stat((w / "out.png").c_str(), &st), 0);
                       if (geteuid() == 0) {
                           EXPECT_EQ(st.st_uid, kNobody);
                       }
                   }},
        OutputCase{"OneFailureDoesNotCostTheOthers",
                   nullptr,
                   {"--headless", "--keys", "X11XC", "--trace", "@full", "--screenshot", "out.png",
                    "--gif", "out.gif"},
                   3,
                   {"cannot write ", "No space left on device"},
                   [](const fs::path& w, const Outcome&) {
                       // The trace fails on the full device while the other two must still be
                       // finished and whole. The exit code 3 reports the failure even though most
                       // of the work succeeded.
                       EXPECT_TRUE(IsWholePng(w / "out.png"));
                       EXPECT_TRUE(IsWholeGif(w / "out.gif"));
                   }},
        OutputCase{"EveryFailureIsReported",
                   nullptr,
                   {"--headless", "--keys", "1", "--trace", "@full", "--screenshot", "@full",
                    "--gif", "@full"},
                   3,
                   {"No space left on device"},
                   [](const fs::path& w, const Outcome& o) {
                       // The same path is given three times, so the lines are counted: stopping at
                       // the first failure would give 1. A device can be named more than once
                       // without counting as the same file twice, which would have ended the run
                       // with 2.
                       const auto lines = Lines(o.err);
                       const std::string full = DevicePath(w.parent_path(), "full").string();
                       EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                               [&](const std::string& l) {
                                                   return Contains(l, "cannot write " + full);
                                               }),
                                 3)
                           << o.err;
                   }},
        OutputCase{"TheLongestNameTheFileSystemTakes",
                   nullptr,
                   {"--headless", "--keys", "1", "--screenshot", std::string(251, 'a') + ".png",
                    "--trace", std::string(255, 't')},
                   0,
                   {},
                   [](const fs::path& w, const Outcome&) {
                       // 251 letters and ".png" make 255 bytes, the longest single name common
                       // Linux file systems take. An unfinished file named by adding to the final
                       // name would already be too long. The next row adds one byte and expects a
                       // refusal.
                       EXPECT_TRUE(IsWholePng(w / (std::string(251, 'a') + ".png")));
                       EXPECT_TRUE(IsTrace(ReadFile(w / std::string(255, 't'))));
                   }},
        OutputCase{"ANameTooLongIsRefusedBeforeTheRun",
                   nullptr,
                   {"--headless", "--keys", "1", "--screenshot", std::string(256, 'a'), "--trace",
                    "trace.txt"},
                   2,
                   {"--screenshot", "too long"},
                   [](const fs::path& w, const Outcome&) { EXPECT_TRUE(fs::is_empty(w)); }},
        OutputCase{"APathLongerThanAnyIsRefusedBeforeTheRun",
                   nullptr,
                   {"--headless", "--keys", "1", "--gif", std::string(120000, 'a')},
                   2,
                   {"--gif", "too long"},
                   [](const fs::path& w, const Outcome& o) {
                       // 120000 bytes stay under the 131072 that Linux allows for one argument, so
                       // the program does start and must refuse the path itself. The bound of
                       // 130000 lets the message show the path once but not twice.
                       EXPECT_TRUE(fs::is_empty(w));
                       EXPECT_LT(o.err.size(), 130000u);
                   }},
        OutputCase{"APathThroughAFileSaysSo",
                   [](const fs::path& w) { WriteFile(w / "afile", "x"); },
                   {"--headless", "--keys", "1", "--screenshot", "afile/a.png"},
                   2,
                   {"--screenshot", "afile is a file, not a folder"},
                   nullptr},
        OutputCase{"AReadOnlyPlaceIsRefusedBeforeTheRun",
                   nullptr,
                   {"--headless", "--keys", "1", "--screenshot", "/proc/hypercube.png"},
                   2,
                   {"--screenshot", "cannot write /proc/hypercube.png"},
                   nullptr},
        OutputCase{
            "AFileSizeLimitIsAWriteFailure",
            [](const fs::path& w) { WriteFile(w / "trace.txt", "earlier"); },
            {"--headless", "--keys", std::string(1, 'X') + std::string(100, '1') + "XCCCCCCCC",
             "--trace", "trace.txt"},
            3,
            {"cannot write trace.txt", "File too large"},
            [](const fs::path& w, const Outcome&) {
                // Passing the size limit of a process raises SIGXFSZ, which by default ends it.
                // This row wants the write to fail with an ordinary error instead, so that the
                // message appears, the exit code is 3 and the earlier trace is kept.
                EXPECT_EQ(ReadFile(w / "trace.txt"), "earlier");
            },
            Launch{.max_file_bytes = 4096, .file_limit_signals = true}},
        OutputCase{"TheTraceIsRefusedInTheWindow",
                   nullptr,
                   {"--keys", "1", "--trace", "trace.txt"},
                   2,
                   {"--trace", "--headless"},
                   [](const fs::path& w, const Outcome&) { EXPECT_TRUE(fs::is_empty(w)); }},
        OutputCase{"PlaybackFpsIsDecimal",
                   nullptr,
                   {"--headless", "--keys", "X1111XC", "--playback-fps", "010", "--gif", "a.gif"},
                   0,
                   {},
                   [](const fs::path& w, const Outcome&) {
                       // Read as octal, "010" would be 8 frames a second and about 12 hundredths a
                       // frame. Read as decimal it is 10 a second, which gives 100 / 10 = 10
                       // hundredths.
                       const auto delays = GifDelays(w / "a.gif");
                       // Needed so that the loop below has frames to compare; with one frame or
                       // none it would pass without looking at anything.
                       ASSERT_GT(delays.size(), 5u);
                       // Ten a second: every frame but the last, which stays a second, is 10.
                       for (std::size_t i = 0; i + 1 < delays.size(); ++i)
                           EXPECT_EQ(delays[i], 10) << "frame " << i;
                   }},
        OutputCase{
            "TheWaitForEnterTakesItsEnterFromTheScript",
            nullptr,
            {"--headless", "--adapter", "none", "--keys", "<Enter>"},
            1,
            {},
            [](const fs::path&, const Outcome& o) { EXPECT_EQ(Lines(o.out).size(), 2u) << o.out; },
            Launch{.input = Input::kZero}},
        // Standard input with no line end in 4 MB: the wait reads it all, keeps none of it,
        // and ends with the input (the memory it takes is measured in bench/memory.sh).
        OutputCase{
            "TheWaitForEnterReadsALongLineToItsEnd",
            [](const fs::path& w) {
                WriteFile(w.parent_path() / "line.txt", std::string(4 << 20, 'a'));
            },
            {"--headless", "--adapter", "none"},
            1,
            {},
            [](const fs::path&, const Outcome& o) { EXPECT_EQ(Lines(o.out).size(), 2u) << o.out; },
            Launch{.stdin_file = "@line"}},
        OutputCase{
            "TheWindowsWaitForEnterTakesItsEnterFromTheScript",
            nullptr,
            {"--adapter", "none", "--keys", "<Enter>"},
            1,
            {},
            [](const fs::path&, const Outcome& o) { EXPECT_EQ(Lines(o.out).size(), 2u) << o.out; },
            Launch{.input = Input::kZero}},
        OutputCase{"HelpThatCannotBeWritten",
                   nullptr,
                   {"--help"},
                   3,
                   {"cannot write the help", "No space left"},
                   nullptr,
                   Launch{.stdout_file = "@full"}},
        OutputCase{"VersionThatCannotBeWritten",
                   nullptr,
                   {"--version"},
                   3,
                   {"cannot write the version"},
                   nullptr,
                   Launch{.stdout_file = "@full"}},
        OutputCase{"VersionAndLicence",
                   nullptr,
                   {"--version"},
                   0,
                   {},
                   [](const fs::path&, const Outcome& o) {
                       const auto lines = Lines(o.out);
                       ASSERT_EQ(lines.size(), 2u) << o.out;
                       EXPECT_EQ(lines[0].rfind("hypercube ", 0), 0u) << lines[0];
                       EXPECT_GT(lines[0].size(), std::string("hypercube ").size());
                       EXPECT_EQ(lines[1], "Licence: MIT");
                   }}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A FIFO is written straight into, never replaced by a file.
TEST_F(CommandLine, AFifoIsWrittenInto) {
    const fs::path fifo = work_ / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading, so the program's open does not wait; the pipe's buffer holds
    // the short trace until it is read after the run.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Fatal, since everything after it reads from this descriptor. The open itself returns at once
    // without a writer because it is non-blocking.
    ASSERT_GE(reader, 0);
    const Outcome o = Run({"--headless", "--keys", "X11XC", "--trace", "pipe"});
    std::string read;
    char chunk[4096];
    // By now the program has ended and closed its side, so read hands over what the pipe still
    // holds and then returns 0. The loop also ends on an error, so a trace that never came leaves
    // the text empty and fails the check below.
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;)
        read.append(chunk, static_cast<std::size_t>(n));
    close(reader);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(IsTrace(read)) << read;
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Twenty runs at once writing the same file, ten times over: every run succeeds and the file
// is always one whole picture.
TEST_F(CommandLine, ParallelWritersEachReplaceTheFileWhole) {
    // All twenty are started before the first is waited for, which is what makes them overlap. The
    // file is checked after each round, so a mix of two pictures is caught before the next round
    // can cover it up.
    for (int round = 0; round < 10; ++round) {
        std::vector<pid_t> runs;
        for (int i = 0; i < 20; ++i)
            runs.push_back(Start({"--headless", "--keys", "1111", "--screenshot", "shot.png"}));
        for (pid_t pid : runs) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            // The exit status has a meaning only if the process ended by itself, so that is tested
            // first.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        ASSERT_TRUE(IsWholePng(work_ / "shot.png")) << "round " << round;
        EXPECT_EQ(Written(), std::vector<std::string>{"shot.png"}) << "round " << round;
    }
}

// A signal in the middle of a run: what was being written is removed, the earlier file stays,
// and the run ends with 128 + the signal and a line naming it. The signal comes once the
// trace and the GIF are on their way into their files (they are written as they are made).
class Signalled : public CommandLine, public ::testing::WithParamInterface<int> {};

// Starts a long run, waits until it is in the middle of writing, sends the signal and looks at
// what is left. The signal may not come too early, when there is nothing to remove, nor after the
// end, when the files are finished.
TEST_P(Signalled, RemovesWhatItWasWritingAndSaysSo) {
    const int signal_number = GetParam();
    WriteFile(work_ / "anim.gif", "earlier");
    // 150 recorded turns played 2000 times come to some 300000 frames, enough to keep the run busy
    // until the signal arrives. The keys go through a file beside the run's folder, so they do not
    // show up in Written().
    const std::string keys =
        std::string(1, 'X') + std::string(150, '1') + "X" + std::string(2000, 'C');
    WriteFile(root_ / "long.keys", keys);
    const pid_t pid = Start({"--headless", "--keys-file", (root_ / "long.keys").string(), "--gif",
                             "anim.gif", "--trace", "trace.txt", "--screenshot", "shot.png"});
    // Until both unfinished files have had a buffer written into them.
    bool streaming = false;
    // Waits at least 20000 times one millisecond, some 20 seconds, and then gives up. The test
    // goes on even so, because the signal still has to be sent to end the child.
    for (int polls = 0; polls < 20000 && !streaming; ++polls) {
        // Two are expected although three outputs were asked for: the trace and the GIF grow
        // during the run, while the screenshot is the picture at its end.
        streaming = BeingWritten(pid, work_) == 2;
        if (!streaming) usleep(1000);
    }
    EXPECT_TRUE(streaming) << "the trace and the GIF were not written as they were made";
    kill(pid, signal_number);
    const Outcome o = Wait(pid);
    if (signal_number == SIGKILL) {
        // Nothing can be done at a kill: the unfinished files never had a name.
        EXPECT_EQ(o.exit_code, -1) << o.err;
        EXPECT_EQ(o.err, "");
    } else {
        // The shell's convention for a signal: SIGINT, number 2, gives 130 and SIGTERM, number 15,
        // gives 143. The abbreviation used in the next check comes without its "SIG", which is why
        // that is put in front.
        EXPECT_EQ(o.exit_code, 128 + signal_number) << o.err;
        EXPECT_TRUE(Contains(o.err, std::string("SIG") + sigabbrev_np(signal_number))) << o.err;
        EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
    }
    // The earlier GIF is the only file allowed: no trace, no screenshot and no temporary file,
    // even after a kill that the program cannot answer.
    EXPECT_EQ(Written(), std::vector<std::string>{"anim.gif"});
    EXPECT_EQ(ReadFile(work_ / "anim.gif"), "earlier");
}

// Every signal whose default ends the program, from the terminal's to a timer's and a kill.
INSTANTIATE_TEST_SUITE_P(Signals, Signalled,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGKILL),
                         [](const auto& tc) { return std::string(sigabbrev_np(tc.param)); });

// In the window a signal ends the run as it does headless; closing the window is exit 0.
TEST_F(CommandLine, ASignalEndsTheWindowAsItDoesHeadless) {
#ifndef HYPERCUBE_WINDOW_HOST
    GTEST_SKIP() << "SKIPPED LOUDLY: this build has no window";
#else
    WriteFile(work_ / "shot.png", "earlier");
    // The child inherits the environment at its start, so the variables are set just before it and
    // taken back right after. SDL's dummy drivers need neither a display nor a sound device, and
    // later tests do not see the setting.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const pid_t pid = Start({"--keys", "1", "--screenshot", "shot.png"});
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    // Once the window module is loaded the program waits for a key in the window.
    bool loaded = false;
    for (int polls = 0; polls < 20000 && !loaded; ++polls) {
        // The maps file in /proc lists the files mapped into a process, so the module's name
        // appears there once it has been loaded. Signalling earlier would test the start of the
        // program and not its window.
        loaded = Contains(ReadFile("/proc/" + std::to_string(pid) + "/maps"), "hypercube-window");
        if (!loaded) usleep(1000);
    }
    ASSERT_TRUE(loaded) << "no window module";
    kill(pid, SIGTERM);
    const Outcome o = Wait(pid);
    EXPECT_EQ(o.exit_code, 128 + SIGTERM) << o.err;
    EXPECT_TRUE(Contains(o.err, "SIGTERM")) << o.err;
    // A run ended by a signal does not save its last picture, so the file from before must be
    // unchanged.
    EXPECT_EQ(ReadFile(work_ / "shot.png"), "earlier");
    EXPECT_EQ(Written(), std::vector<std::string>{"shot.png"});
#endif
}

// Running out of memory ends with one line and its own exit code, never an abort, and leaves
// no temporary file. The address space is limited so that the program starts but a long key
// script's keys no longer fit.
TEST_F(CommandLine, OutOfMemoryEndsWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // The script must be long enough for its keys to outgrow the limit below, yet not longer than
    // the parser accepts: a file over kMaxKeyScriptBytes is refused with 2 before the memory can
    // run out.
    WriteFile(root_ / "long.keys", std::string(8 * 1024 * 1024, '1'));
    Launch launch;
    launch.max_address_space = 24 * 1024 * 1024;
    const Outcome o = Run({"--headless", "--keys-file", (root_ / "long.keys").string(),
                           "--screenshot", "a.png", "--trace", "a.txt", "--gif", "a.gif"},
                          launch);
    EXPECT_EQ(o.exit_code, 4) << o.err;
    // The whole of standard error is compared, so neither a second message nor the runtime's own
    // words about an uncaught exception may appear.
    EXPECT_EQ(o.err, "hypercube: out of memory; unfinished outputs removed\n");
    EXPECT_EQ(Written(), std::vector<std::string>{});
#endif
}

// What only an unprivileged user is refused. Root may write anything, so under root these run
// as nobody against root's files; anyone else runs them as themselves against their own files
// with the rights taken away. Nobody may not enter root's home, where a clone often lies, so
// it runs a copy of the program from the test's own folder.
TEST_F(CommandLine, WhatAnUnprivilegedUserMayNotWrite) {
    // The three refusals need a user whom permissions bind, and root is not one. Every mode below
    // is therefore chosen twice: for root's files seen by nobody, and for the user's own files
    // with a right taken away.
    const bool as_root = geteuid() == 0;
    const fs::perms mine_closed = fs::perms::owner_read | fs::perms::owner_exec;
    // The right to pass through is enough for nobody to reach the run's folder and the copied
    // program by name; listing the folder stays closed to it.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Climbs from the parent of the test's folder to the root directory, which is its own parent
    // and so ends the loop. Each folder on the way must let others pass, or every case would fail
    // with a refusal that has nothing to do with the file it is about.
    for (fs::path up = root_.parent_path(); as_root && up != up.parent_path();
         up = up.parent_path())
        ASSERT_NE(fs::status(up).permissions() & fs::perms::others_exec, fs::perms::none)
            << "nobody cannot reach the test's folder through " << up
            << "; set TMPDIR to one it can";
    const fs::path program = root_ / "hypercube";
    fs::copy_file(HYPERCUBE_BINARY, program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    // Anyone may create files here, as in /tmp, but the sticky bit keeps a user from replacing or
    // removing another's. Without it nobody could put a new file over theirs.png by a rename,
    // whatever the rights of that file are.
    fs::permissions(work_, fs::perms::all | fs::perms::sticky_bit);
    WriteFile(work_ / "theirs.png", "theirs");
    fs::permissions(work_ / "theirs.png",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(work_ / "closed");
    // Nobody can enter and list the folder but not create in it. An ordinary user is the owner, so
    // there the owner's own right to write is what has to go.
    fs::permissions(work_ / "closed",
                    as_root ? fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read
                            : mine_closed);
    WriteFile(root_ / "secret.keys", "1111");
    // Under root the key file is open to its owner alone, which shuts nobody out. Otherwise the
    // owner is the one running the test and keeps just the right to write, so reading fails for
    // that user.
    fs::permissions(root_ / "secret.keys", as_root ? fs::perms::owner_read | fs::perms::owner_write
                                                   : fs::perms::owner_write);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {{"--screenshot", "theirs.png"}, {"--screenshot", "theirs.png", "Permission denied"}},
        {{"--gif", "closed/anim.gif"}, {"--gif", "closed/anim.gif", "Permission denied"}},
        {{"--keys-file", (root_ / "secret.keys").string()},
         {"--keys-file", "secret.keys", "Permission denied"}},
    };
    for (const Case& c : cases) {
        Launch launch;
        launch.unprivileged = as_root;
        launch.binary = program.string();
        // A trace is asked for in each case although its own place is writable. It must not exist
        // afterwards, which shows that the refusal came before any output was begun.
        const Outcome o = Run(With({"--headless", "--trace", "trace.txt"}, c.args), launch);
        EXPECT_EQ(o.exit_code, 2) << o.err;
        for (const std::string& part : c.says)
            EXPECT_TRUE(Contains(o.err, part)) << "no \"" << part << "\" in: " << o.err;
        EXPECT_EQ(ReadFile(work_ / "theirs.png"), "theirs");
        // Listing the folder needs the right to read, which both sets of permissions above leave
        // to the user who runs the test.
        EXPECT_TRUE(fs::is_empty(work_ / "closed"));
        EXPECT_FALSE(fs::exists(work_ / "trace.txt"));
    }
    // The same user writes where it may: so the refusals above were the permissions'.
    Launch launch;
    launch.unprivileged = as_root;
    launch.binary = program.string();
    const Outcome o = Run({"--headless", "--keys", "1", "--screenshot", "mine.png"}, launch);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(IsWholePng(work_ / "mine.png"));
}

}  // namespace

#endif  // HYPERCUBE_BINARY
