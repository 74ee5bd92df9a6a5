// The window's options and its settings file: the entries a settings file may hold are the
// window's options, each checked by the option itself, read by us (never by CLI11).
#include "platform/start/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/capture.hpp"
#include "platform/files/output_file.hpp"
#include "platform/keys/decimal.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/picture/presenter.hpp"
#include "platform/start/make_host.hpp"
#include "platform/start/shown.hpp"

namespace platform {

// A whole number in decimal within [low, high], handed on in plain digits (the library would
// read "010" as octal); the reason, in our words, when it is not one.
CLI::Validator Decimal(int low, int high) {
    return {[low, high](std::string& text) -> std::string {
                const auto value = ParseDecimal(text, low, high);
                if (const auto* number = std::get_if<long long>(&value)) {
                    text = std::to_string(*number);
                    return {};
                }
                if (std::get<DecimalError>(value) == DecimalError::kNotANumber)
                    return "\"" + text + "\" is not a number";
                return "\"" + text + "\" is out of range: " + std::to_string(low) + " to " +
                       std::to_string(high);
            },
            ""};
}

// The window's options: the command line's, and the only entries a settings file may hold.
void AddWindowOptions(CLI::App& app, Options& o) {
    app.add_option("--scale", o.scale, "Window size as a multiple of the screen height, 1 to 16")
        ->type_name("N")
        ->transform(Decimal(1, 16));
    std::vector<std::string> scalings;
    scalings.reserve(kScalings.size());
    for (const ScalingName& s : kScalings) scalings.emplace_back(s.name);
    app.add_option("--scaling", o.scaling,
                   "Window picture: sharp (default; square pixels, even columns at every size), "
                   "nearest, or integer (whole multiples only, letterboxed)")
        ->type_name("FILTER")
        ->check(CLI::IsMember(scalings));
    app.add_flag("--fullscreen", o.fullscreen, "Start in full screen (Alt+Enter toggles)");
    std::vector<std::string> palettes;
    palettes.reserve(kPhosphors.size());
    for (const Phosphor& p : kPhosphors) palettes.emplace_back(p.name);
    app.add_option("--palette", o.palette, "Phosphor colour: " + PhosphorNames(true))
        ->type_name("COLOUR")
        ->check(CLI::IsMember(palettes));
    app.add_option("--playback-fps", o.playback_fps,
                   "Frames a second at which a play back is shown, 1 to 1000 (default " +
                       std::to_string(kDefaultPlaybackFps) + ")")
        ->type_name("FPS")
        ->transform(Decimal(1, 1000));
    app.add_option("--capture", o.capture,
                   "What the window's screenshots and GIFs record: raw (default; the emulated "
                   "screen, one pixel per pixel, white on black) or shown (the phosphor colour "
                   "at 4:3)")
        ->type_name("WHAT")
        ->check(CLI::IsMember({"raw", "shown"}));
    app.add_option("--capture-dir", o.capture_dir,
                   "Folder for the screenshots and GIFs of the window's keys (default the "
                   "current folder)")
        ->type_name("DIR");
}

// Empty when captures can be made in the folder, else why not.
std::string CaptureFolderProblem(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return "folder " + folder + " does not exist";
    if (!std::filesystem::is_directory(folder, ec)) return folder + " is not a folder";
    return CheckOutputPath((folder.back() == '/' ? folder : folder + "/") + CaptureName(1, "png"));
}

// The settings file a window reads when the command line names none.
std::string DefaultSettingsPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/hypercube/hypercube.ini";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.config/hypercube/hypercube.ini";
    return {};
}

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Parts of a message as one string, made in one go.
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string out;
    out.reserve(size);
    for (const std::string_view part : parts) out += part;
    return out;
}

// A switch's value, in the words the command line's library takes.
}  // namespace

std::optional<bool> TrueOrFalse(const std::string& value) {
    for (const char* yes : {"true", "yes", "on", "1"})
        if (value == yes) return true;
    for (const char* no : {"false", "no", "off", "0"})
        if (value == no) return false;
    return std::nullopt;
}

// Letters to change, add or drop to turn one name into the other.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The names a settings file may hold: the window's options without their dashes.
std::vector<std::string> WindowOptionNames() {
    Options scratch;
    CLI::App app;
    AddWindowOptions(app, scratch);
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options())
        for (const std::string& name : option->get_lnames())
            if (name != "help") names.push_back(name);
    return names;
}

// The settings file, read whole but never past its limit, and every entry applied to `o`
// through the window's own options, so a value is checked as on the command line. A missing
// default file is no problem; anything else that is not a plain, short text file is.
namespace {

// The settings file's text, read without ever blocking (a FIFO or a device is refused, not
// waited on), its byte-order mark dropped; none, with the problem noted, when it cannot be a
// settings file. A missing file of the user's own is no problem: it was never written.
std::optional<std::string> ReadSettingsText(const std::string& path, bool named,
                                            SettingsFile& file) {
    const std::string shown = "settings file " + path;
    const auto why = [&](const std::string& reason) {
        file.problem = shown + ": " + reason;
        return std::nullopt;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (!named && errno == ENOENT) return std::nullopt;
        return why(std::strerror(errno));
    }
    struct stat st {};
    std::string text;
    bool too_long = false;
    int error = fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && S_ISREG(st.st_mode)) {
        file.identity = FileIdentity(fd);
        too_long = st.st_size > static_cast<off_t>(kMaxSettingsBytes);
        std::vector<char> chunk(4096);
        while (!too_long && error == 0) {
            const ssize_t n = ::read(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            text.append(chunk.data(), static_cast<std::size_t>(n));
            too_long = text.size() > kMaxSettingsBytes;
        }
    }
    close(fd);
    if (error != 0) return why(std::strerror(error));
    if (S_ISDIR(st.st_mode)) return why("a folder, not a settings file");
    if (!S_ISREG(st.st_mode)) return why("not a plain file (a settings file is one)");
    if (too_long)
        return why("longer than a settings file may be (" +
                   std::to_string(kMaxSettingsBytes >> 10) + " KiB)");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a UTF-8 byte-order mark
    return text;
}

// One setting, "name = value" as trimmed, taken into the options by the window's own option;
// what is wrong with it, or nothing. `at` names its file and line for the message.
std::string TakeSetting(const std::string& at, const std::string& line, int number,
                        std::vector<std::pair<std::string, int>>& seen, Options& o) {
    const std::size_t equals = line.find('=');
    const std::string name = Trimmed(line.substr(0, equals));
    if (name.empty()) return at + "no setting name before \"=\"";
    const std::vector<std::string> names = WindowOptionNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        AddGiven(name);
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
        return Joined({at, "no window option is called \"", name,
                       "\" (a settings file holds window options only: ", list, ")"});
    }
    if (equals == std::string::npos)
        return Joined({at, name, " has no value; write it as ", name, " = VALUE"});
    for (const auto& [earlier, line_number] : seen) {
        if (earlier == name)
            return Joined({at, name, " is given a second time (first on line ",
                           std::to_string(line_number), ")"});
    }
    seen.emplace_back(name, number);
    std::string value = Trimmed(line.substr(equals + 1));
    AddGiven(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.empty()) return Joined({at, name, " has no value; write it as ", name, " = VALUE"});
    if (name == "fullscreen") {
        const std::optional<bool> on = TrueOrFalse(value);
        if (!on) return Joined({at, "fullscreen: true or false, not \"", value, "\""});
        o.fullscreen = *on;
        return "";
    }
    const std::string argument = Joined({"--", name, "=", value});
    CLI::App one;
    AddWindowOptions(one, o);
    try {
        const char* args[] = {"hypercube", argument.c_str()};
        one.parse(2, args);
    } catch (const CLI::ParseError& e) {
        return at + e.what();
    }
    return "";
}

}  // namespace

SettingsFile ReadSettings(const std::string& path, bool named, Options& o) {
    SettingsFile file;
    const std::optional<std::string> text = ReadSettingsText(path, named, file);
    if (!text) return file;
    std::vector<std::pair<std::string, int>> seen;  // name and its line
    std::size_t start = 0;
    for (int number = 1; start < text->size(); ++number) {
        const std::size_t end = std::min(text->find('\n', start), text->size());
        const std::string_view raw = std::string_view(*text).substr(start, end - start);
        start = end + 1;
        const std::string at = path + ":" + std::to_string(number) + ": ";
        if (raw.size() > kMaxSettingsLineBytes) {
            file.problem =
                at + "a line longer than " + std::to_string(kMaxSettingsLineBytes >> 10) + " KiB";
            return file;
        }
        if (raw.find('\0') != std::string_view::npos) {
            file.problem = at + "a NUL byte; a settings file is text";
            return file;
        }
        const std::string line = Trimmed(std::string(raw));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            file.problem = at + "sections are not read; settings stand alone, as name = value";
            return file;
        }
        file.problem = TakeSetting(at, line, number, seen, o);
        if (!file.problem.empty()) return file;
    }
    return file;
}

// The settings file named by --config FILE or --config=FILE, if any.
std::optional<std::string> NamedSettings(int argc, const char* const* argv) {
    std::optional<std::string> named;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc) named = argv[++i];
        if (arg.rfind("--config=", 0) == 0) named = arg.substr(9);
    }
    return named;
}

}  // namespace platform
