#pragma once
// The window's options and its settings file, for the command line (options.cpp): the window's
// options are the only entries a settings file may hold.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/start/options.hpp"

namespace platform {

// The window's options: the command line's, and the settings file's entries.
// A whole number in decimal within [low, high], handed on in plain digits; the reason, in our
// words, when it is not one.
CLI::Validator Decimal(int low, int high);
void AddWindowOptions(CLI::App& app, Options& o);
std::vector<std::string> WindowOptionNames();

// What the settings file gave besides the options it set.
struct SettingsFile {
    std::string problem;   // why it is refused, with its file and line
    std::string identity;  // the file's, so no output may name it
};

// The settings file, read whole but never past its limit, and every entry applied to `o`.
// `named`: given by --config, so a missing file is an error, not the absence of one.
SettingsFile ReadSettings(const std::string& path, bool named, Options& o);
// The settings file named by --config FILE or --config=FILE, if any.
std::optional<std::string> NamedSettings(int argc, const char* const* argv);
// The user's own settings file.
std::string DefaultSettingsPath();

// A true-or-false value as a settings file or --fullscreen=VALUE writes it.
std::optional<bool> TrueOrFalse(const std::string& value);
// Letters to change between two names, for "did you mean".
std::size_t EditDistance(const std::string& a, const std::string& b);
// What keeps a capture folder from taking captures, or "".
std::string CaptureFolderProblem(const std::string& folder);

}  // namespace platform
