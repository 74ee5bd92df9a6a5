#include "platform/picture/screen_reading.hpp"

#include <map>
#include <string_view>

namespace platform {
namespace {

// Phrases are read one after another, each a pause.
constexpr std::string_view kBetween = ", ";
// A label stands at most this many pixels below its cap's text.
constexpr int kLabelGap = 2;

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

// The recording's counter as the screen shows it ("Frame # 2 (203 left)"), or null.
const std::string* Counter(const std::vector<std::string>& phrases) {
    for (const std::string& phrase : phrases)
        if (phrase.rfind("Frame #", 0) == 0) return &phrase;
    return nullptr;
}

// "Frame # 2" of the counter, without what is left.
std::string_view FrameOf(const std::string& counter) {
    return std::string_view(counter).substr(0, counter.find(" ("));
}

}  // namespace

std::vector<std::string> Phrases(const ScreenTexts& texts) {
    const std::vector<TextRun> runs = texts.InReadingOrder();
    std::vector<bool> read(runs.size(), false);
    std::vector<std::string> phrases;
    const auto say = [&](std::size_t i) {
        read[i] = true;
        std::string phrase = Tidy(runs[i].text);
        if (!phrase.empty()) phrases.push_back(std::move(phrase));
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (read[i]) continue;
        say(i);
        // A key's cap is read with its label: the text on the line right below, across its
        // middle ("1, x-y", "Z, Reset Cube"), whatever else that row holds or lacks.
        const TextRun& cap = runs[i];
        const int middle = (cap.x + cap.Right()) / 2;
        for (std::size_t j = 0; j < runs.size(); ++j) {
            const TextRun& label = runs[j];
            if (read[j] || label.y <= cap.Bottom() || label.y > cap.Bottom() + kLabelGap) continue;
            if (label.x > middle || label.Right() < middle) continue;
            say(j);
            break;
        }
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

std::string KeyAnnouncement(std::string_view key_words, bool picture_changed,
                            const std::vector<std::string>& before,
                            const std::vector<std::string>& now) {
    std::vector<std::string> said;
    const std::string* had = Counter(before);
    const std::string* has = Counter(now);
    if (had == nullptr && has != nullptr)
        said.emplace_back("recording started");
    else if (had != nullptr && has == nullptr)
        said.push_back("recording stopped at " + std::string(FrameOf(*had)));
    else if (picture_changed && !key_words.empty())
        said.emplace_back(key_words);
    std::string news = News(before, now);
    if (!news.empty()) said.push_back(std::move(news));
    return Joined(said);
}

std::string PlayBackEnded(int frames) {
    return "play back ended, " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

}  // namespace platform
