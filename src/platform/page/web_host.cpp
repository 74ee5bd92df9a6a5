#include "platform/page/web_host.hpp"

#include <emscripten.h>

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/keys/drag_keys.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/keys/pc_keys.hpp"
#include "platform/page/page_picture.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/picture/screen_reading.hpp"

// The page's side, in web_host.js (its README lists the whole boundary). The calls that wait
// unwind to the browser's event loop; they answer -1 when the page has asked for a fresh start.
extern "C" {
// The phosphor by its place in the facts' palettes; the page is set up at the first call.
void hc_start(int palette);
// A run begins: the search string, UTF-8, in memory the caller frees.
char* hc_begin_run();
// The screen opens with this view of it, or (none) closes, its last picture kept.
void hc_screen(const platform::page::View* view);
// A new picture to paint: at once, or at the next animation frame while typed keys wait; a
// play back frame (`due` >= 0) is held until `due` (performance.now()).
int hc_show(double due);
// The picture's accessible name, and what appeared on it (none when news_length is 0), to be
// announced at most once each interval_ms.
void hc_texts(const char* label, int label_length, const char* news, int news_length,
              int interval_ms);
// console: the key ends or edits a console line (a key without a character does nothing there).
int hc_wait_key(int console);
int hc_key_ready();
int hc_wait(int ms);
void hc_wait_restart();
void hc_tone(int hertz);  // 0: silence
// Text for the console lines; a backspace takes back the last character.
void hc_console(const char* text, int length);
void hc_finish(int exit_code);
// A key typed: a key script's (a link's) when `script`, else the user's (the pad, a drag).
void hc_type(int character, int scan, int script);
void hc_not_taken(const char* text, int length);
}

// The page's keyboard, through the one key table and the page's rule: the page's script hands
// over a key's KeyboardEvent.code and .key in the buffers of hc_key_text and its modifiers as
// bits (1 Shift, 2 Ctrl, 4 Alt, 8 AltGr, 16 Num Lock, 32 Meta). The answer: the key for the
// program (character | scan << 8), -1 when the browser keeps the key, -2 when it is taken and
// gives nothing, -10 less a HostKey's number for a key of the page itself.
namespace {
constexpr int kKeyTextSize = 32;
char key_text[2][kKeyTextSize];
std::bitset<256> keys_acted_on;
std::map<std::uint8_t, std::string> key_words;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* hc_key_text(int which) { return key_text[which != 0]; }

extern "C" EMSCRIPTEN_KEEPALIVE int hc_translate_key(int mods) {
    using platform::KeyUse;
    auto text = [](int which) {
        return std::string_view(key_text[which], strnlen(key_text[which], kKeyTextSize));
    };
    const platform::PcKey pc =
        platform::PageKey(text(0), text(1),
                          {(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0, (mods & 8) != 0,
                           (mods & 16) != 0, (mods & 32) != 0},
                          keys_acted_on);
    switch (pc.use) {
        case KeyUse::kKey:
        case KeyUse::kTyped:
            return pc.key.character | (pc.key.scan << 8);
        case KeyUse::kTaken:
            return -2;
        case KeyUse::kHost:  // -10 less the host key's number, which the page's facts name
            return -10 - static_cast<int>(pc.host);
        case KeyUse::kNotOurs:
            break;
    }
    return -1;
}

namespace {
// The drag on the picture, from the press to the release; its keys until the next move.
std::optional<platform::DragTurn> drag;
std::string drag_keys;
}  // namespace

// The pointer on the picture, in CSS pixels: `ask` 2 presses at (x, y) on a picture `width`
// wide, turning against z, 3 the same against t (two fingers or Shift), 1 moves to (x, y), 0
// lets go. The answer: the rotation keys the move types, as characters ("" for none).
extern "C" EMSCRIPTEN_KEEPALIVE const char* hc_drag(int ask, double width, double x, double y) {
    drag_keys.clear();
    if (ask >= 2) {
        drag.emplace(ask == 3 ? platform::DragMode::kFourth : platform::DragMode::kSpace, width, x,
                     y);
    } else if (ask == 1) {
        if (drag) drag_keys = drag->MoveTo(x, y);
    } else {
        drag.reset();
    }
    return drag_keys.c_str();
}

// The page types key scripts (its key pad, a drag's keys) through the command line's parser:
// every key, or none and what is wrong with the script.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hc_type_script(const char* text, int length) {
    static std::string error;
    auto parsed =
        platform::ParseKeyScript(std::string_view(text, static_cast<std::size_t>(length)));
    if (const auto* refused = std::get_if<platform::KeyScriptError>(&parsed)) {
        error = refused->message;
        return error.c_str();
    }
    for (const auto& key : std::get<std::vector<platform::KeyPress>>(parsed))
        hc_type(key.character, key.scan, 0);
    error.clear();
    return error.c_str();
}

namespace platform {

namespace {

int Checked(int answer) {
    if (answer < 0) throw page::Restart{};
    return answer;
}

}  // namespace

WebHost::WebHost(std::size_t palette) {
    page::SetPhosphor(kPhosphors[palette].colour);
    hc_start(static_cast<int>(palette));
}

std::string WebHost::OpenScreen(int width, int height) {
    hc_screen(page::OpenPicture(width, height));
    shown_any_ = false;
    // Named before its first picture; that picture's texts are no news.
    read_any_ = false;
    const std::string label = ScreenLabel({});
    hc_texts(label.data(), static_cast<int>(label.size()), nullptr, 0, kAnnounceIntervalMs);
    return {};
}

void WebHost::CloseScreen() { hc_screen(nullptr); }

void WebHost::Show(const Screen& screen, ShowReason reason) {
    if (screen.width == 0) return;
    const bool playback = reason == ShowReason::kPlayback;
    // A wait shows the screen only when it changed; every play back frame is shown and held.
    if (!playback && shown_any_ && screen.version == shown_version_) return;
    const bool changed = !shown_any_ || screen.version != shown_version_;
    shown_version_ = screen.version;
    shown_any_ = true;
    if (playback) {
        if (playback_frames_ < 0) {
            playback_frames_ = 0;
            Announce(std::string(kPlayBackStarted));
        }
        ++playback_frames_;
    }
    const std::string ended = playback ? std::string() : TakePlayBackEnd();
    // The texts are read again only when they changed: a turn says its words alone.
    if (!read_any_ || screen.texts.version() != read_version_ || !ended.empty())
        Read(screen.texts, changed && !playback, ended);
    else if (changed && !playback && !key_words_.empty())
        Announce(key_words_);
    key_words_.clear();
    // Each play back frame is held until its time, counted from the first frame of the play
    // back so that late timers do not add up; a GIF takes it at that time, so a late timer
    // neither drops nor shortens a frame there.
    const double now = emscripten_get_now();
    if (!playback)
        playback_due_ = -1;
    else if (playback_due_ < 0)
        playback_due_ = now;
    page::ShowPicture(screen, playback ? playback_due_ : now);
    if (playback) playback_due_ += 1000.0 / kDefaultPlaybackFps;
    Checked(hc_show(playback ? playback_due_ : -1));
}

void WebHost::Read(const ScreenTexts& texts, bool picture_changed, const std::string& first) {
    std::vector<std::string> phrases = Phrases(texts);
    std::string news =
        read_any_ ? KeyAnnouncement(key_words_, picture_changed, phrases_, phrases) : std::string();
    if (!first.empty()) news = news.empty() ? first : first + ", " + news;
    label_ = ScreenLabel(phrases);
    hc_texts(label_.data(), static_cast<int>(label_.size()), news.data(),
             static_cast<int>(news.size()), kAnnounceIntervalMs);
    phrases_ = std::move(phrases);
    read_version_ = texts.version();
    read_any_ = true;
}

void WebHost::Announce(const std::string& text) {
    // The canvas keeps its name.
    hc_texts(nullptr, 0, text.data(), static_cast<int>(text.size()), kAnnounceIntervalMs);
}

std::string WebHost::TakePlayBackEnd() {
    if (playback_frames_ < 0) return {};
    const std::string ended = PlayBackEnded(playback_frames_);
    playback_frames_ = -1;
    return ended;
}

std::optional<KeyPress> WebHost::WaitKey() {
    playback_due_ = -1;
    // The picture a play back ends on may be the one shown before it: no Show says it ended.
    if (const std::string ended = TakePlayBackEnd(); !ended.empty()) Announce(ended);
    // A page always has a keyboard: a key may come at any time, so the wait never gives up.
    const int key = Checked(hc_wait_key(0));
    const KeyPress press{static_cast<std::uint8_t>(key & 0xff),
                         static_cast<std::uint8_t>(key >> 8)};
    const auto words = key_words.find(static_cast<std::uint8_t>(
        press.character >= 'A' && press.character <= 'Z' ? press.character + ('a' - 'A')
                                                         : press.character));
    key_words_ = words != key_words.end() ? words->second : std::string();
    return press;
}

std::optional<bool> WebHost::KeyReady() {
    playback_due_ = -1;
    return Checked(hc_key_ready()) != 0;
}

void WebHost::ToneOn(int hertz) { hc_tone(hertz); }

void WebHost::ToneOff() { hc_tone(0); }

void WebHost::Wait(int ms) {
    playback_due_ = -1;
    Checked(hc_wait(ms));
}

void WebHost::WriteConsole(std::string_view line) {
    std::string text(line);
    text += '\n';
    hc_console(text.data(), static_cast<int>(text.size()));
}

namespace {
void Echo(char character) { hc_console(&character, 1); }
}  // namespace

void WebHost::ReadConsole() {
    // A line is typed with echo and Backspace, then dropped; keys without a character are
    // ignored, as on the PC.
    int typed = 0;
    for (;;) {
        const int key = Checked(hc_wait_key(1));
        const int character = key & 0xff;
        if (character == 13) break;
        if (character == 8) {
            if (typed > 0) {
                --typed;
                Echo('\b');
            }
        } else if (character >= 32 && character < 127) {
            ++typed;
            Echo(static_cast<char>(character));
        }
    }
    Echo('\n');
}

std::string WebHost::Finish(int exit_code, const Screen&) {
    hc_finish(exit_code);
    return {};
}

void WebHost::TypeFirst(const std::vector<KeyPress>& keys) {
    for (const KeyPress& key : keys) hc_type(key.character, key.scan, 1);
}

namespace page {

std::string BeginRun() {
    char* text = hc_begin_run();
    std::string search(text);
    std::free(text);
    return search;
}

void SetKeysActedOn(const std::bitset<256>& acted_on) { keys_acted_on = acted_on; }

void SetKeyWords(std::map<std::uint8_t, std::string> words) { key_words = std::move(words); }

void SayNotTaken(const std::string& text) {
    hc_not_taken(text.data(), static_cast<int>(text.size()));
}

void WaitForRunAgain() { hc_wait_restart(); }

}  // namespace page

}  // namespace platform
