#pragma once
// What a message shows of what the user gave, one rule for the command line, the settings
// file, key scripts, the page's query and the outputs' failures: every byte that is not
// printable text (a control byte, ESC, a broken UTF-8 sequence) as %XX, and any value the
// user gave, or a long run without a space, cut to 80 characters.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr std::size_t kShownCharacters = 80;

// A value as a message shows it: cleaned, and after 80 characters cut with "...".
std::string Shown(std::string_view value);

// A message's own text, cleaned, its length kept.
std::string CleanText(std::string_view text);

// A whole message: cleaned, every value of `given` that it quotes cut as Shown cuts it, and
// any other run of text without a space (a path the disk gave) cut the same.
std::string ForMessage(std::string_view message, const std::vector<std::string>& given);

// What the user gave this run: the command line's words, then the settings file's values. The
// start-up's notices (files/notice.hpp) cut each of them, from the first line to the last.
void SetGiven(std::vector<std::string> given);
void AddGiven(std::string value);
// The start-up's notice: the line as ForMessage shows it against what the user gave.
std::string ForNotice(std::string_view line);

}  // namespace platform
