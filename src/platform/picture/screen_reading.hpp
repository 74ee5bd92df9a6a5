#pragma once
// What a screen reader is told of the screen, from the texts the graphics library keeps on it:
// the picture's name with every text in reading order, and what a change brought.
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/screen_texts.hpp"

namespace platform {

// At most one announcement this often; a later one waits, and the latest waiting wins.
inline constexpr int kAnnounceIntervalMs = 1000;

// The texts as phrases in reading order: each run with its blanks at the ends dropped and those
// inside made one, and a key's cap followed by its label, the text right below its middle.
std::vector<std::string> Phrases(const ScreenTexts& texts);

// The picture's accessible name: what it is, then its phrases.
std::string ScreenLabel(const std::vector<std::string>& phrases);

// What `now` shows that `before` did not: its phrases beyond those `before` had of the same
// text, in reading order, joined; empty when nothing appeared.
std::string News(const std::vector<std::string>& before, const std::vector<std::string>& now);

// What a screen reader is told once a key's picture is shown: what the key did, then what
// appeared. `key_words` say what the key does to the picture ("turned x-y", "reset"; empty for
// a key that does nothing to it), said when the picture changed. A recording's counter coming
// or going says the recording started, or stopped at the frame it last showed.
std::string KeyAnnouncement(std::string_view key_words, bool picture_changed,
                            const std::vector<std::string>& before,
                            const std::vector<std::string>& now);

// A play back's start, and its end with the frames it showed.
inline constexpr std::string_view kPlayBackStarted = "playing back";
std::string PlayBackEnded(int frames);

}  // namespace platform
