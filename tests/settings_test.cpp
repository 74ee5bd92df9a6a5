// The settings file: every window option by its command-line name, the command line winning,
// and a bad entry refused with its file, line and reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/files/notice.hpp"
#include "platform/start/options.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Options;
using platform::OptionsExit;

// A folder of its own as $XDG_CONFIG_HOME, for one test; the old value comes back after.
class SettingsTest : public testing::Test {
  protected:
    // The process id in the folder's name keeps test processes that run at the same time apart.
    // Tests within one process get the same path, so whatever is left there is removed before the
    // folder is made anew.
    void SetUp() override {
        // The value is copied into a string at once, because the pointer from getenv may no longer
        // hold the old text after the setenv below.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        had_ = std::getenv("XDG_CONFIG_HOME") != nullptr;
        home_ = fs::path(testing::TempDir()) / ("hypercube_settings_" + std::to_string(getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_ / "hypercube");
        setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        // An unset variable and one set to the empty string both leave old_ empty; had_ tells them
        // apart, so an unset one is unset again rather than left as "".
        if (had_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(home_);
    }
    // Replaces the whole file, so nothing of an earlier text remains, and returns its full path
    // for use with --config. The folder in the name must exist already: SetUp makes only home_ and
    // its hypercube folder.
    std::string Write(const std::string& text,
                      const std::string& name = "hypercube/hypercube.ini") {
        const fs::path path = home_ / name;
        // The stream is a temporary, closed and flushed at the end of this statement, so a Parse
        // that follows reads the complete text. The string is written by its length, which lets a
        // NUL byte through.
        std::ofstream(path) << text;
        return path.string();
    }
    std::string UserFile() const { return (home_ / "hypercube" / "hypercube.ini").string(); }

    // What one parse gave: the options or the exit it asks for, and all it wrote to stderr
    // meanwhile.
    struct Parsed {
        std::variant<Options, OptionsExit> result;
        std::string err;
    };
    // Runs the real option parser in this process. The arguments are taken by value so that the
    // program name can be put in front as argv[0]; callers pass only what follows it.
    static Parsed Parse(std::vector<std::string> args) {
        args.insert(args.begin(), "hypercube");
        std::vector<const char*> argv;
        // These pointers refer to the strings in args, so args must not be changed between this
        // loop and the call of ParseOptions.
        for (const auto& a : args) argv.push_back(a.c_str());
        testing::internal::CaptureStderr();
        auto result = platform::ParseOptions(static_cast<int>(argv.size()), argv.data());
        // GetCapturedStderr also ends the capture. gtest allows one stderr capture at a time, so a
        // return without it would break the next Parse.
        return {std::move(result), testing::internal::GetCapturedStderr()};
    }

    fs::path home_;
    std::string old_;
    bool had_ = false;
};

TEST_F(SettingsTest, EveryWindowOptionByItsNameAndTheCommandLineWins) {
    struct Good {
        const char* file;
        std::vector<std::string> args;
        std::function<bool(const Options&)> holds;
        const char* what;
    };
    // The command-line rows also show that the override goes option by option: with palette =
    // green and scale = 2 in the file, --palette amber changes the palette and the scale stays 2.
    const Good rows[] = {
        {"scale = 3\n", {}, [](const Options& o) { return o.scale == 3; }, "scale"},
        {"scaling = integer\n",
         {},
         [](const Options& o) { return o.scaling == "integer"; },
         "scaling"},
        {"fullscreen = true\n", {}, [](const Options& o) { return o.fullscreen; }, "fullscreen"},
        {"palette = amber\n", {}, [](const Options& o) { return o.palette == "amber"; }, "palette"},
        {"playback-fps = 60\n",
         {},
         [](const Options& o) { return o.playback_fps == 60; },
         "playback-fps"},
        {"capture = shown\n", {}, [](const Options& o) { return o.capture == "shown"; }, "capture"},
        {"\xEF\xBB\xBFscale = 3\r\n# a comment\r\n; another\r\n",
         {},
         [](const Options& o) { return o.scale == 3; },
         "a byte-order mark, CRLF and both comments"},
        {"; kept for the big screen\n# and this\n\n  scale=2  \npalette = \"green\"\n",
         {},
         [](const Options& o) { return o.scale == 2 && o.palette == "green"; },
         "comments, blanks, quotes"},
        {"scale = 2\n",
         {"--scale", "5"},
         [](const Options& o) { return o.scale == 5; },
         "--scale on the command line"},
        {"palette = green\nscale = 2\n",
         {"--palette", "amber"},
         [](const Options& o) { return o.palette == "amber" && o.scale == 2; },
         "--palette on the command line"},
        {"fullscreen = false\n",
         {"--fullscreen"},
         [](const Options& o) { return o.fullscreen; },
         "--fullscreen on the command line"},
        // The command line's --fullscreen takes a value too, in the words the file takes.
        {"fullscreen = false\n",
         {"--fullscreen=true"},
         [](const Options& o) { return o.fullscreen; },
         "--fullscreen=true"},
        {"fullscreen = false\n",
         {"--fullscreen=yes"},
         [](const Options& o) { return o.fullscreen; },
         "--fullscreen=yes"},
        {"fullscreen = true\n",
         {"--fullscreen=false"},
         [](const Options& o) { return !o.fullscreen; },
         "--fullscreen=false"},
        // A headless run leaves the user's own file alone: its pictures are the same anywhere.
        {"capture = shown\nplayback-fps = 5\n",
         {"--headless"},
         [](const Options& o) { return o.capture == "raw" && o.playback_fps == 30; },
         "headless"},
    };
    // Each row overwrites the same user file, so no setting carries over from the row before.
    for (const Good& row : rows) {
        Write(row.file);
        const Parsed p = Parse(row.args);
        // This has to be an ASSERT: std::get on the other alternative would throw, and the
        // parser's message would be lost.
        ASSERT_TRUE(std::holds_alternative<Options>(p.result)) << row.what << ": " << p.err;
        EXPECT_TRUE(row.holds(std::get<Options>(p.result))) << row.what;
        // An accepted file must also be a quiet one: a warning on stderr fails the row even when
        // the value is right.
        EXPECT_EQ(p.err, "") << row.what;
    }
}

TEST_F(SettingsTest, ConfigNamesAnotherFileHeadlessToo) {
    // 9 is within the scale's range of 1 to 16, so this file would be accepted if it were used;
    // the 4 expected below can come only from the named file.
    Write("scale = 9\n");
    const std::string other = Write("scale = 4\ncapture = shown\n", "other.ini");
    // Both spellings of --config are tried, as two arguments and joined by an equals sign. The
    // second adds --headless, which passes over the user's own file but must still take "shown"
    // from a file named outright.
    for (const auto& args : {std::vector<std::string>{"--config", other},
                             std::vector<std::string>{"--config=" + other, "--headless"}}) {
        const Parsed p = Parse(args);
        ASSERT_TRUE(std::holds_alternative<Options>(p.result)) << p.err;
        EXPECT_EQ(std::get<Options>(p.result).scale, 4);
        EXPECT_EQ(std::get<Options>(p.result).capture, "shown");
    }
}

// The refusal of an entry no window option takes lists those a file may hold: each of them is
// one (an entry of it is no unknown name), and the window options of --help are all there.
TEST_F(SettingsTest, TheRefusalListsTheWindowOptionsAFileMayHold) {
    Write("adapter = hercules\n");
    const std::string err = Parse({}).err;
    const std::string lead = "window options only: ";
    const auto from = err.find(lead);
    ASSERT_NE(from, std::string::npos) << err;
    // The list runs from the end of the lead to the closing bracket. With the lead found at 10 and
    // 21 characters long, a bracket at 45 leaves 45 - 10 - 21 = 14 characters of names.
    const auto to = err.find(')', from);
    std::vector<std::string> names;
    std::stringstream list(err.substr(from + lead.size(), to - from - lead.size()));
    // Splitting at commas leaves a space before the later names: "scale, scaling" gives "scale"
    // and " scaling", and the space is dropped.
    for (std::string name; std::getline(list, name, ',');)
        names.push_back(name.substr(name.find_first_not_of(' ')));
    // Without a lower limit, a list that was cut short could let the loop below pass after
    // checking almost nothing.
    ASSERT_GE(names.size(), 5U) << err;
    for (const std::string& name : names) {
        // The value 1 suits some options and not others, so a refusal is allowed here; only the
        // two messages that reject the name itself are ruled out.
        Write(name + " = 1\n");
        const Parsed p = Parse({});
        EXPECT_EQ(p.err.find("no window option is called"), std::string::npos)
            << name << ": " << p.err;
        EXPECT_EQ(p.err.find("window options only"), std::string::npos) << name << ": " << p.err;
    }
    // The other direction: the loop above shows that the listed names are accepted, this one that
    // known window options are not left out of the list.
    for (const char* window_option : {"scale", "scaling", "fullscreen", "palette", "capture"})
        EXPECT_NE(std::find(names.begin(), names.end(), window_option), names.end()) << err;
}

TEST_F(SettingsTest, BadEntryIsRefusedWithFileLineAndReason) {
    struct Bad {
        // A std::string, not a const char*, so that a row can hold a NUL byte. That row passes an
        // explicit length, since otherwise its text would end at "pal".
        std::string file;
        int line;
        const char* reason;
    };
    // The last row puts its 5000 characters in a comment: the length limit holds for lines that
    // set nothing, too.
    const Bad rows[] = {
        {"scale = 99\n", 1, "out of range: 1 to 16"},
        {"palette = green\nscale = 0\n", 2, "out of range"},
        {"palette = blue\n", 1, "blue not in"},
        {"scale = 2\nscaling = soft\n", 2, "soft not in"},
        {"\n; a comment\nbogus = 1\n", 3, "no window option is called \"bogus\""},
        {"headless = true\n", 1, "window options only"},
        {"adapter = hercules\n", 1, "window options only"},
        {"keys = 123\n", 1, "window options only"},
        {"[window]\nscale = 2\n", 1, "sections are not read"},
        {"scale = 2\n= 3\n", 2, "no setting name"},
        {"fullscreen = maybe\n", 1, "maybe"},
        {"playback-fps = fast\n", 1, "fast"},
        {"capture = all\n", 1, "all not in"},
        {"scale = 2\npalette = green\nscale = 3\n", 3,
         "scale is given a second time (first on line 1)"},
        {std::string("scale = 2\npal\0ette = green\n", 24), 2, "a NUL byte"},
        {"palette = green\nscale\n", 2, "scale has no value; write it as scale = VALUE"},
        {"scale =\n", 1, "scale has no value"},
        {"fullscreen = maybe\n", 1, "fullscreen: true or false, not \"maybe\""},
        {"scale = 2\n# " + std::string(5000, 'x') + "\n", 2, "a line longer than 4 KiB"},
    };
    for (const Bad& row : rows) {
        Write(row.file);
        // A good command line does not mend a bad file.
        const Parsed p = Parse({"--scale", "2"});
        ASSERT_TRUE(std::holds_alternative<OptionsExit>(p.result)) << row.file;
        EXPECT_EQ(std::get<OptionsExit>(p.result).code, 2) << row.file;
        // The colons on both sides make the line number match exactly, so an expected 1 is not
        // satisfied by a 12.
        const std::string place = UserFile() + ":" + std::to_string(row.line) + ": ";
        EXPECT_NE(p.err.find(place), std::string::npos) << row.file << "\n" << p.err;
        EXPECT_NE(p.err.find(row.reason), std::string::npos) << row.file << "\n" << p.err;
    }
}

TEST_F(SettingsTest, NamedFileThatCannotBeReadIsRefused) {
    // Two ways to be unreadable: a path with nothing there, and one that exists but is a folder.
    for (const std::string& missing :
         {(home_ / "none.ini").string(), (home_ / "hypercube").string()}) {
        const Parsed p = Parse({"--config", missing});
        ASSERT_TRUE(std::holds_alternative<OptionsExit>(p.result)) << missing;
        EXPECT_EQ(std::get<OptionsExit>(p.result).code, 2);
        EXPECT_NE(p.err.find(missing), std::string::npos) << p.err;
    }
}

}  // namespace

// The window's capture folder, from the file or the command line, is checked before the run:
// a folder that is missing or a file is refused with its reason.
TEST_F(SettingsTest, CaptureDirIsAFolderCheckedBeforeTheRun) {
    const fs::path shots = home_ / "shots";
    const fs::path other = home_ / "other";
    fs::create_directories(shots);
    fs::create_directories(other);
    Write("capture-dir = " + shots.string() + "\n");
    // The file names shots in both cases. The second adds --capture-dir with another valid folder,
    // so getting that one back shows that the command line wins here as well.
    for (const auto& [args, want] :
         {std::pair{std::vector<std::string>{}, shots},
          std::pair{std::vector<std::string>{"--capture-dir", other.string()}, other}}) {
        const Parsed p = Parse(args);
        ASSERT_TRUE(std::holds_alternative<Options>(p.result)) << p.err;
        EXPECT_EQ(std::get<Options>(p.result).capture_dir, want.string());
    }
    std::ofstream(home_ / "a-file") << "x";
    for (const auto& [folder, reason] :
         {std::pair{(home_ / "missing").string(), std::string("does not exist")},
          std::pair{(home_ / "a-file").string(), std::string("is not a folder")}}) {
        for (const bool in_file : {true, false}) {
            // For the command-line case the file is emptied, not left alone; otherwise the bad
            // entry from the pass before could cause the refusal in place of the argument.
            Write(in_file ? "capture-dir = " + folder + "\n" : "");
            const Parsed p = Parse(in_file ? std::vector<std::string>{}
                                           : std::vector<std::string>{"--capture-dir", folder});
            ASSERT_TRUE(std::holds_alternative<OptionsExit>(p.result)) << folder;
            EXPECT_EQ(std::get<OptionsExit>(p.result).code, 2);
            // The option is named in its command-line form even when the value came from the file.
            EXPECT_NE(p.err.find("--capture-dir: "), std::string::npos) << p.err;
            EXPECT_NE(p.err.find(folder), std::string::npos) << p.err;
            EXPECT_NE(p.err.find(reason), std::string::npos) << p.err;
        }
    }
}

namespace {

// A value the settings file gave is cut in every later notice, as the command line's are: the
// lines a run sends while it ends go through the same list of what the user gave.
TEST_F(SettingsTest, ALongValueFromTheFileIsCutInTheNoticesAfter) {
    fs::path folder = home_;
    // Three nested names of 60 characters add 183 with their separators. That makes a long path
    // while each single name stays well below the usual limit of 255.
    for (int i = 0; i < 3; ++i) folder /= std::string(60, static_cast<char>('a' + i));
    // The folder has to exist, because capture-dir is checked during parsing and a missing one
    // would end the test at the ASSERT below.
    fs::create_directories(folder);
    Write("capture-dir = " + folder.string() + "\n");
    // The parse must come before the notice: it is what makes the folder known as a value the user
    // gave.
    const Parsed p = Parse({});
    ASSERT_TRUE(std::holds_alternative<Options>(p.result)) << p.err;
    testing::internal::CaptureStderr();
    platform::Notice("no screenshot: cannot write " + folder.string() + "/hypercube-0001.png");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find(folder.string()), std::string::npos) << said;
    // rfind with position 0 matches only at the very start, so this checks that the notice's own
    // words come through uncut after the program's name.
    EXPECT_EQ(said.rfind("hypercube: no screenshot: cannot write ", 0), 0U) << said;
    EXPECT_NE(said.find("..."), std::string::npos) << said;
}

}  // namespace
