#include "platform/hosts/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <variant>

#include "platform/entry.hpp"
#include "platform/hosts/pc_keys.hpp"
#include "platform/keyscript.hpp"
#include "platform/machine.hpp"
#include "platform/machine_choice.hpp"
#include "platform/palette.hpp"

// The page's side, in web_host.js. The calls that wait unwind to the browser's event loop;
// they answer -1 when the page has asked for a fresh start.
extern "C" {
void hc_start(int red, int green, int blue);
void hc_begin_run();
void hc_open_screen(int width, int height);
void hc_close_screen();
int hc_show(const std::uint8_t* bits, int width, int height, int stride, int playback);
int hc_wait_key();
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
// Length of the query parameter's value (copied into `out`, cut at `size`), -1 when absent.
int hc_query(const char* name, char* out, int size);
}

// The page's keyboard, through the one key table: the page's script hands over a key's
// KeyboardEvent.code and .key in the buffers of hc_key_text and its modifiers as bits (1 Shift,
// 2 Ctrl, 4 Alt, 8 AltGr, 16 Num Lock). The answer: the key for the program (character | scan
// << 8), -1 when the browser keeps the key, -2 when it is taken and gives nothing.
namespace {
constexpr int kKeyTextSize = 32;
char key_text[2][kKeyTextSize];
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* hc_key_text(int which) { return key_text[which != 0]; }

extern "C" EMSCRIPTEN_KEEPALIVE int hc_translate_key(int mods) {
    using platform::KeyUse;
    auto text = [](int which) {
        return std::string_view(key_text[which], strnlen(key_text[which], kKeyTextSize));
    };
    const platform::PcKey pc = platform::BrowserToPcKey(
        text(0), text(1),
        {(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0, (mods & 8) != 0, (mods & 16) != 0});
    switch (pc.use) {
        case KeyUse::kKey:
        case KeyUse::kTyped:
            return pc.key.character | (pc.key.scan << 8);
        case KeyUse::kTaken:
        case KeyUse::kHost:  // the page's own keys are taken before they come here
            return -2;
        case KeyUse::kNotOurs:
            break;
    }
    return -1;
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

// Thrown from a wait when the page boots the machine afresh; only WebMain catches it.
struct Restart {};

int Checked(int answer) {
    if (answer < 0) throw Restart{};
    return answer;
}

}  // namespace

WebHost::WebHost(Rgb phosphor) { hc_start(phosphor.r, phosphor.g, phosphor.b); }

std::string WebHost::OpenScreen(int width, int height) {
    hc_open_screen(width, height);
    shown_any_ = false;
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
    Checked(
        hc_show(screen.bits.data(), screen.width, screen.height, screen.stride, playback ? 1 : 0));
}

std::optional<KeyPress> WebHost::WaitKey() {
    // A page always has a keyboard: a key may come at any time, so the wait never gives up.
    const int key = Checked(hc_wait_key());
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
        const int key = Checked(hc_wait_key());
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

namespace {

std::optional<std::string> Query(const char* name) {
    char value[256];
    const int length = hc_query(name, value, sizeof value);
    if (length < 0) return std::nullopt;
    // A longer value is cut; it fails the checks all the same.
    const int kept = std::min<int>(length, static_cast<int>(sizeof value) - 1);
    return std::string(value, static_cast<std::size_t>(kept));
}

// The messages of the command line, with the query parameter's name in place of the option.
constexpr int kBadOption = 2;

}  // namespace

namespace {

// One run of the program with the query string's choices; the exit code.
int RunOnce(WebHost& host, void (*program)()) {
    auto fail = [&](const std::string& message) {
        host.WriteConsole("hypercube: " + message);
        return kBadOption;
    };
    const std::string palette = Query("palette").value_or(std::string(kPalettes[0].name));
    if (PaletteByName(palette) == nullptr)
        return fail("palette: \"" + palette + "\" is not one of " + PaletteNames());

    MachineConfig config;
    const std::string adapter = Query("adapter").value_or("vga");
    const auto machine = AdapterByName(adapter, config);
    if (!machine)
        return fail("adapter: unknown adapter \"" + adapter +
                    "\" (vga, ega, cga, hercules, none or a driver number)");
    config = *machine;
    if (const auto memory = Query("memory")) {
        const auto size = PoolSizeFromText(*memory);
        if (const auto* error = std::get_if<std::string>(&size)) return fail("memory: " + *error);
        config.pool_bytes = std::get<std::int32_t>(size);
    }

    Boot(config, host);
    return Run(program);
}

}  // namespace

int WebMain(void (*program)()) {
    // An unknown palette is refused by the run, on a screen of the first palette's colour.
    const Palette* palette = PaletteByName(Query("palette").value_or(""));
    WebHost host(palette != nullptr ? palette->colour : kPalettes[0].colour);
    // The page never leaves: after the end it waits for "Run again", which boots afresh.
    for (;;) {
        hc_begin_run();
        try {
            const int code = RunOnce(host, program);
            host.Finish(code, TheMachine().screen);
            hc_wait_restart();
        } catch (const Restart&) {
            host.ToneOff();
        }
    }
}

}  // namespace platform
