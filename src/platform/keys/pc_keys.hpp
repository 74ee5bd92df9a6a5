#pragma once
// The host's keyboard as the PC keyboard: one table and one translation for the window and the
// page. A physical key is named by its USB HID usage id (SDL's scan codes have the same values)
// and by the browser's KeyboardEvent.code.
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/host.hpp"

namespace platform {

// Keys of the host itself, never handed to the program.
enum class HostKey {
    kNone,
    kToggleFullscreen,
    kScreenshot,     // a PNG of the screen
    kToggleCapture,  // an animated GIF, started and stopped
    kNextPhosphor,   // the next phosphor colour
    kNextScaling,    // the next scaling mode
};

// A chord that is a host key: the key (a HID usage id) with exactly these modifiers, Shift
// either way where `any_shift`. `page`: the page's too; the others are the window's alone.
struct HostChord {
    HostKey key;
    std::uint16_t usage;
    bool ctrl, alt, shift, any_shift;
    bool page;
    std::string_view name;  // as the guide, the tooltips and --help write it
};

// Every host key of the window and the page, one table: both take the chords of Alt+Shift
// with a letter, which no browser, desktop or screen reader of Linux, Windows or macOS uses
// for itself; the window keeps its older ones beside them.
std::span<const HostChord> HostChords();
// The first chord of `key` that the page takes ("Alt+Shift+P").
std::string_view PageChordName(HostKey key);
// "Alt+Shift+F or Alt+Enter": every chord of `key` the window takes.
std::string WindowChordNames(HostKey key);

struct KeyRow {
    std::uint16_t usage;    // USB HID usage id of the physical key
    std::string_view code;  // KeyboardEvent.code of the same key
    std::uint8_t scan;      // the PC's scan code; 0 for a key whose code the PC does not give
    // A key that types a character: with Alt, 0 and this code (0: Alt+key gives nothing).
    std::uint8_t alt_code;
    // A key without a character: what it gives plain, with Shift, with Ctrl and with Alt
    // (Alt wins over Ctrl, Ctrl over Shift). All zero for a key that types a character.
    KeyPress plain, shift, ctrl, alt;
    // A keypad key: the key it is while Num Lock is off (0: none).
    std::uint16_t num_lock_off = 0;
};

std::span<const KeyRow> KeyRows();
const KeyRow* KeyRowOfUsage(std::uint16_t usage);
const KeyRow* KeyRowOfCode(std::string_view code);

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool alt_gr = false;  // the layout's third level; Ctrl+Alt counts as it for characters
    bool num_lock = false;
    bool meta = false;  // the Windows or Command key, which the PC does not have
};

// One press as the host's layout reads it: either a key without a character (`named`, a HID
// usage) or the character the layout types; and the physical key pressed (`physical`).
struct HostPress {
    std::uint16_t named = 0;
    char32_t character = 0;
    std::uint16_t physical = 0;
    Modifiers mods;
};

enum class KeyUse {
    kNotOurs,  // the host keeps it (Shift alone, a key the PC does not have)
    kTaken,    // taken, and the program gets nothing
    kKey,      // the program gets `key`
    kTyped,    // the layout's character, as `key`; a host with text input takes it from there
    kHost,     // the host's own key `host`
};

struct PcKey {
    KeyUse use = KeyUse::kNotOurs;
    KeyPress key;
    HostKey host = HostKey::kNone;
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

PcKey ToPcKey(const HostPress& press);

// The page's form of a press: KeyboardEvent.code and .key (UTF-8) and the modifiers.
PcKey BrowserToPcKey(std::string_view code, std::string_view key, Modifiers mods);

// What the page does with a press, so that the browser and the desktop keep their shortcuts:
// the page's own chords are the page's; the keys browsers and desktops navigate with (F5, F11,
// F12, Ctrl+R/W/T/N/L, Ctrl+Tab, Ctrl+Page Up/Down, Alt with a digit, Alt+Left/Right,
// Ctrl+Alt with a function key, Meta with anything) are the browser's (kNotOurs) whatever the
// PC would give; any other key with Ctrl or Alt, and any function key F1-F12, is the program's
// only where a character the PC gives for it (its character, or 0 and its code, each read as
// a character) is one of `acted_on`. Any other key is as BrowserToPcKey gives it, but for the
// window's own chords, which the page leaves to the PC.
PcKey PageKey(std::string_view code, std::string_view key, Modifiers mods,
              const std::bitset<256>& acted_on);

}  // namespace platform
