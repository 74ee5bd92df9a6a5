#include "platform/page/web_host.hpp"

#include <emscripten.h>

#include <bitset>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/files/page_capture.hpp"
#include "platform/keys/drag_keys.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/keys/pc_keys.hpp"
#include "platform/pc/palette.hpp"
#include "platform/picture/screen_reading.hpp"

// The page's side, in web_host.js. The calls that wait unwind to the browser's event loop;
// they answer -1 when the page has asked for a fresh start.
extern "C" {
void hc_start(int red, int green, int blue);
void hc_begin_run();
void hc_open_screen(int width, int height);
void hc_close_screen();
int hc_show(const std::uint8_t* bits, int width, int height, int stride, int playback);
// The picture's accessible name, and what appeared on it (none when news_length is 0), to be
// announced at most once each interval_ms.
void hc_texts(const char* label, int label_length, const char* news, int news_length,
              int interval_ms);
// console: the key ends or edits a console line (a key without a character does nothing there).
int hc_wait_key(int console);
int hc_key_ready();
void hc_tone_on(int hertz);
void hc_tone_off();
int hc_wait(int ms);
void hc_write_console(const char* text, int length);
void hc_echo(int character);
void hc_finish(int exit_code);
void hc_wait_restart();
void hc_script_key(int character, int scan);
void hc_script_error(const char* text, int length);
void hc_type(int character, int scan);
// The search string, UTF-8, in memory the caller frees.
char* hc_search_string();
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

// A palette's colour as 0xRRGGBB, -1 when no palette has that name: the page changes its
// phosphor in place.
namespace {
// The drag on the picture, from the press to the release; its keys until the next move.
std::optional<platform::DragTurn> drag;
std::string drag_keys;
}  // namespace

// A press on the picture at (x, y), in CSS pixels, on a picture `width` wide; `fourth`: two
// fingers or Shift, turning against t.
extern "C" EMSCRIPTEN_KEEPALIVE void hc_drag_start(int fourth, double width, double x, double y) {
    drag.emplace(fourth != 0 ? platform::DragMode::kFourth : platform::DragMode::kSpace, width, x,
                 y);
}

// The rotation keys the pointer's move to (x, y) types, as characters; "" for none or no drag.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hc_drag_move(double x, double y) {
    drag_keys = drag ? drag->MoveTo(x, y) : std::string();
    return drag_keys.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void hc_drag_end() { drag.reset(); }

extern "C" EMSCRIPTEN_KEEPALIVE int hc_palette_colour(const char* name) {
    const platform::Palette* palette = platform::PaletteByName(name);
    if (palette == nullptr) return -1;
    return (palette->colour.r << 16) | (palette->colour.g << 8) | palette->colour.b;
}

// The page types key scripts (its key pad, a link's keys) through the command line's parser.
extern "C" EMSCRIPTEN_KEEPALIVE void hc_parse_script(const char* text, int length) {
    auto parsed =
        platform::ParseKeyScript(std::string_view(text, static_cast<std::size_t>(length)));
    if (const auto* error = std::get_if<platform::KeyScriptError>(&parsed)) {
        hc_script_error(error->message.data(), static_cast<int>(error->message.size()));
        return;
    }
    for (const auto& key : std::get<std::vector<platform::KeyPress>>(parsed))
        hc_script_key(key.character, key.scan);
}

namespace platform {

namespace {

int Checked(int answer) {
    if (answer < 0) throw page::Restart{};
    return answer;
}

}  // namespace

WebHost::WebHost(Rgb phosphor) { hc_start(phosphor.r, phosphor.g, phosphor.b); }

std::string WebHost::OpenScreen(int width, int height) {
    hc_open_screen(width, height);
    shown_any_ = false;
    // Named before its first picture; that picture's texts are no news.
    read_any_ = false;
    const std::string label = ScreenLabel({});
    hc_texts(label.data(), static_cast<int>(label.size()), nullptr, 0, kAnnounceIntervalMs);
    return {};
}

void WebHost::CloseScreen() { hc_close_screen(); }

void WebHost::Show(const Screen& screen, ShowReason reason) {
    if (screen.width == 0) return;
    const bool playback = reason == ShowReason::kPlayback;
    // A wait shows the screen only when it changed; every play back frame is shown and held.
    if (!playback && shown_any_ && screen.version == shown_version_) return;
    shown_version_ = screen.version;
    shown_any_ = true;
    if (!read_any_ || screen.texts.version() != read_version_) Read(screen.texts);
    Checked(
        hc_show(screen.bits.data(), screen.width, screen.height, screen.stride, playback ? 1 : 0));
}

void WebHost::Read(const ScreenTexts& texts) {
    std::vector<std::string> phrases = Phrases(texts);
    const std::string news = read_any_ ? News(phrases_, phrases) : std::string();
    const std::string label = ScreenLabel(phrases);
    hc_texts(label.data(), static_cast<int>(label.size()), news.data(),
             static_cast<int>(news.size()), kAnnounceIntervalMs);
    phrases_ = std::move(phrases);
    read_version_ = texts.version();
    read_any_ = true;
}

std::optional<KeyPress> WebHost::WaitKey() {
    // A page always has a keyboard: a key may come at any time, so the wait never gives up.
    const int key = Checked(hc_wait_key(0));
    return KeyPress{static_cast<std::uint8_t>(key & 0xff), static_cast<std::uint8_t>(key >> 8)};
}

std::optional<bool> WebHost::KeyReady() { return Checked(hc_key_ready()) != 0; }

void WebHost::ToneOn(int hertz) { hc_tone_on(hertz); }

void WebHost::ToneOff() { hc_tone_off(); }

void WebHost::Wait(int ms) { Checked(hc_wait(ms)); }

void WebHost::WriteConsole(std::string_view line) {
    hc_write_console(line.data(), static_cast<int>(line.size()));
}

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
                hc_echo(8);
            }
        } else if (character >= 32 && character < 127) {
            ++typed;
            hc_echo(character);
        }
    }
    hc_echo(13);
}

std::string WebHost::Finish(int exit_code, const Screen&) {
    hc_finish(exit_code);
    return {};
}

void WebHost::TypeFirst(const std::vector<KeyPress>& keys) {
    for (const KeyPress& key : keys) hc_type(key.character, key.scan);
}

namespace page {

std::string SearchString() {
    char* text = hc_search_string();
    std::string search(text);
    std::free(text);
    return search;
}

void SetKeysActedOn(const std::bitset<256>& acted_on) { keys_acted_on = acted_on; }

void BeginRun() { hc_begin_run(); }

void WaitForRunAgain() { hc_wait_restart(); }

}  // namespace page

}  // namespace platform

// The page's captures as C calls for its script. The script hands over the picture it was
// given by hc_show (the packed screen, still in the module's memory) and the time it is shown
// from; it takes a finished file as bytes and a name for the download.
namespace {

platform::PageCaptures& Captures() {
    static platform::PageCaptures captures;
    return captures;
}

platform::Screen ScreenOf(const std::uint8_t* bits, int width, int height, int stride) {
    platform::Screen screen;
    if (bits == nullptr || width <= 0 || height <= 0 || stride != (width + 7) / 8) return screen;
    screen.Reset(width, height);
    screen.bits.assign(bits, bits + static_cast<std::size_t>(stride) * height);
    return screen;
}

// shown: 1 the screen at 4:3 in the phosphor colour (0xRRGGBB), 0 the raw screen.
platform::CaptureLook LookOf(int shown, int rgb) {
    return {shown != 0,
            {static_cast<std::uint8_t>((rgb >> 16) & 0xFF),
             static_cast<std::uint8_t>((rgb >> 8) & 0xFF), static_cast<std::uint8_t>(rgb & 0xFF)}};
}

std::int64_t Ms(double ms) { return static_cast<std::int64_t>(std::llround(ms)); }

}  // namespace

extern "C" {

// Starts a GIF capture: 1, or 0 when one runs already.
EMSCRIPTEN_KEEPALIVE int hc_capture_start(int shown, int rgb) {
    return Captures().StartGif(LookOf(shown, rgb)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int hc_capture_running() { return Captures().capturing() ? 1 : 0; }

// The picture on show from `ms` on (any clock, in milliseconds, the same for the whole capture).
EMSCRIPTEN_KEEPALIVE void hc_capture_picture(const std::uint8_t* bits, int width, int height,
                                             int stride, double ms) {
    if (!Captures().capturing()) return;
    Captures().Picture(ScreenOf(bits, width, height, stride), Ms(ms));
}

// Ends the capture at `ms`: the file's size (its bytes at hc_output_bytes, its name at
// hc_output_name), or 0 with the reason at hc_output_error.
EMSCRIPTEN_KEEPALIVE int hc_capture_stop(double ms) {
    return Captures().StopGif(Ms(ms)) ? static_cast<int>(Captures().output().size()) : 0;
}

// A PNG of the picture, as hc_capture_stop answers.
EMSCRIPTEN_KEEPALIVE int hc_screenshot(const std::uint8_t* bits, int width, int height, int stride,
                                       int shown, int rgb) {
    const bool made =
        Captures().Screenshot(ScreenOf(bits, width, height, stride), LookOf(shown, rgb));
    return made ? static_cast<int>(Captures().output().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* hc_output_bytes() { return Captures().output().data(); }

EMSCRIPTEN_KEEPALIVE const char* hc_output_name() { return Captures().name().c_str(); }

EMSCRIPTEN_KEEPALIVE const char* hc_output_error() { return Captures().error().c_str(); }

// The script has copied the file out: its memory is given back.
EMSCRIPTEN_KEEPALIVE void hc_output_release() { Captures().Release(); }
}
