#include "platform/picture/screen_reading.hpp"

#include <map>
#include <string_view>

namespace platform {
namespace {

// Phrases are read one after another, each a pause.
constexpr std::string_view kBetween = ", ";

std::string Tidy(std::string_view text) {
    std::string phrase;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank && !phrase.empty()) phrase += ' ';
        blank = false;
        phrase += c;
    }
    return phrase;
}

std::string Joined(const std::vector<std::string>& phrases) {
    std::string text;
    for (const std::string& phrase : phrases) {
        if (!text.empty()) text += kBetween;
        text += phrase;
    }
    return text;
}

}  // namespace

std::vector<std::string> Phrases(const ScreenTexts& texts) {
    std::vector<std::string> phrases;
    for (const TextRun& run : texts.InReadingOrder()) {
        std::string phrase = Tidy(run.text);
        if (!phrase.empty()) phrases.push_back(std::move(phrase));
    }
    return phrases;
}

std::string ScreenLabel(const std::vector<std::string>& phrases) {
    std::string label = "hypercube, the four-dimensional cube";
    if (!phrases.empty()) label += ": " + Joined(phrases);
    return label;
}

std::string News(const std::vector<std::string>& before, const std::vector<std::string>& now) {
    std::map<std::string_view, int> had;
    for (const std::string& phrase : before) ++had[phrase];
    std::vector<std::string> fresh;
    for (const std::string& phrase : now) {
        auto it = had.find(phrase);
        if (it != had.end() && it->second > 0)
            --it->second;
        else
            fresh.push_back(phrase);
    }
    return Joined(fresh);
}

}  // namespace platform
