#include "platform/start/page_facts.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/keys/drag_keys.hpp"
#include "platform/keys/pc_keys.hpp"
#include "platform/pc/host.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/pc/pool.hpp"
#include "platform/picture/presenter.hpp"
#include "platform/start/machine_choice.hpp"
#include "platform/start/query.hpp"

namespace platform {

namespace {

// A JSON string: the names here are plain text, but a quote or a control character is escaped
// all the same.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Colour(const Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// "1 2 3 4 5 6 Q W E R T Y turn, Z reset, X record, ...": the keys that repeat share a word.
std::string Hint(std::span<const PadKey> pad) {
    std::string turning, rest;
    for (const PadKey& key : pad) {
        if (key.repeat) {
            if (!turning.empty()) turning += ' ';
            turning += key.cap;
        } else {
            rest.append(", ").append(key.cap).append(" ").append(key.label);
        }
    }
    return turning.empty() ? rest.substr(rest.empty() ? 0 : 2) : turning + " turn" + rest;
}

}  // namespace

std::string PageFacts(std::span<const PadKey> pad, int steps_per_turn) {
    std::string json = "{\"adapters\":[";
    bool first = true;
    for (const AdapterName& a : kAdapters) {
        if (a.driver < 0) continue;  // no card is no choice for a page that shows one
        json += std::string(first ? "" : ",") + "{\"name\":" + Quoted(a.name) +
                ",\"label\":" + Quoted(a.label) + "}";
        first = false;
    }
    json += "],\"defaultAdapter\":" + Quoted(DefaultAdapterName());
    // The choices a visit remembers: every name of the query but the keys, the last.
    json += ",\"choices\":[";
    for (std::size_t i = 0; i + 1 < kPageChoices.size(); ++i)
        json += std::string(i ? "," : "") + Quoted(kPageChoices[i]);
    json += "]";
    json += R"(,"memory":{"min":1,"max":)" + std::to_string(Pool::kMaxSize) +
            ",\"default\":" + std::to_string(kDefaultPoolBytes) + "}";
    json += ",\"palettes\":[";
    for (std::size_t i = 0; i < kPhosphors.size(); ++i)
        json += std::string(i ? "," : "") + "{\"name\":" + Quoted(kPhosphors[i].name) +
                ",\"colour\":" + Quoted(Colour(kPhosphors[i].colour)) + "}";
    json += "],\"playbackFps\":" + std::to_string(kDefaultPlaybackFps);
    json += ",\"longestLink\":" + std::to_string(kLongestLink);
    // What a drag on the picture types, for the guide: {"space":{"right":"w",...},"fourth":...}.
    json += ",\"drag\":{";
    for (const DragMode mode : {DragMode::kSpace, DragMode::kFourth}) {
        json += mode == DragMode::kSpace ? "\"space\":{" : ",\"fourth\":{";
        bool first_way = true;
        for (const DragRow& row : DragRows()) {
            if (row.mode != mode) continue;
            static constexpr const char* kWays[] = {"right", "left", "down", "up"};
            json += std::string(first_way ? "" : ",") + "\"" + kWays[static_cast<int>(row.way)] +
                    "\":" + Quoted(std::string(1, row.key));
            first_way = false;
        }
        json += "}";
    }
    // How far a press may move and still be a tap: a finger's way counts from there.
    char slop[32];
    std::snprintf(slop, sizeof slop, "%g", kTapSlop);
    json += std::string(",\"slop\":") + slop + "}";
    json += ",\"pad\":[";
    for (std::size_t i = 0; i < pad.size(); ++i)
        json += std::string(i ? "," : "") + "{\"key\":" + Quoted(pad[i].script) +
                ",\"cap\":" + Quoted(pad[i].cap) + ",\"label\":" + Quoted(pad[i].label) +
                ",\"name\":" + Quoted(pad[i].name) +
                ",\"repeat\":" + (pad[i].repeat ? "true" : "false") + "}";
    json += "],\"scalings\":[";
    for (std::size_t i = 0; i < kScalings.size(); ++i)
        json += std::string(i ? "," : "") + Quoted(kScalings[i].name);
    // The host keys by their number in hc_translate_key's answer.
    const auto number = [](HostKey key) { return std::to_string(static_cast<int>(key)); };
    json += R"(],"hostKeys":{"fullscreen":)" + number(HostKey::kToggleFullscreen) +
            ",\"screenshot\":" + number(HostKey::kScreenshot) +
            ",\"capture\":" + number(HostKey::kToggleCapture) +
            ",\"palette\":" + number(HostKey::kNextPhosphor) +
            ",\"scaling\":" + number(HostKey::kNextScaling) + "}";
    // And the chord that types each on the page, for the tooltips and the guide.
    const auto chord = [](HostKey key) { return Quoted(PageChordName(key)); };
    json += R"(,"hostChords":{"fullscreen":)" + chord(HostKey::kToggleFullscreen) +
            ",\"screenshot\":" + chord(HostKey::kScreenshot) +
            ",\"capture\":" + chord(HostKey::kToggleCapture) +
            ",\"palette\":" + chord(HostKey::kNextPhosphor) +
            ",\"scaling\":" + chord(HostKey::kNextScaling) + "}";
    // A rotation key's step, for the guide: the presses in a whole turn and the degrees of one.
    // In as few digits as it takes, six decimals at most: no floating-point formatting (and its
    // library) in the page for one number.
    const long long millionths = std::llround(360e6 / steps_per_turn);
    std::string degrees = std::to_string(millionths / 1000000);
    if (millionths % 1000000 != 0) {
        std::string decimals = std::to_string(1000000 + millionths % 1000000).substr(1);
        while (decimals.back() == '0') decimals.pop_back();
        degrees += "." + decimals;
    }
    json += ",\"turnSteps\":" + std::to_string(steps_per_turn) + ",\"turnDegrees\":" + degrees;
    json += ",\"hint\":" + Quoted(Hint(pad)) + "}";
    return json;
}

}  // namespace platform
