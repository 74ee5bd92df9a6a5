#include "platform/keys/pc_keys.hpp"

#include <array>
#include <optional>

namespace platform {
namespace {

using Code = std::uint8_t;

constexpr KeyPress Ext(Code scan) { return {0, scan}; }

// A key that types a character; with Alt it gives 0 and its scan code, or `alt`.
constexpr KeyRow Typing(std::uint16_t usage, std::string_view code, Code scan) {
    return {usage, code, scan, scan, {}, {}, {}, {}};
}
constexpr KeyRow Typing(std::uint16_t usage, std::string_view code, Code scan, Code alt) {
    return {usage, code, scan, alt, {}, {}, {}, {}};
}
// A key with no character of the layout: what it gives plain, with Shift, Ctrl and Alt.
constexpr KeyRow Named(std::uint16_t usage, std::string_view code, Code scan, KeyPress plain,
                       KeyPress shift, KeyPress ctrl, KeyPress alt) {
    return {usage, code, scan, 0, plain, shift, ctrl, alt};
}
// A function key: 0 and a code of its own in each of the four states.
constexpr KeyRow Function(std::uint16_t usage, std::string_view code, Code plain, Code shift,
                          Code ctrl, Code alt) {
    return Named(usage, code, plain, Ext(plain), Ext(shift), Ext(ctrl), Ext(alt));
}
// A cursor or editing key: Shift leaves it as it is.
constexpr KeyRow Cursor(std::uint16_t usage, std::string_view code, Code plain, Code ctrl,
                        Code alt) {
    return Named(usage, code, plain, Ext(plain), Ext(plain), Ext(ctrl), Ext(alt));
}
// A keypad key that is a cursor key while Num Lock is off; with it on, the layout's digit.
constexpr KeyRow Keypad(std::uint16_t usage, std::string_view code, std::uint16_t cursor) {
    return {usage, code, 0, 0, {}, {}, {}, {}, cursor};
}

constexpr std::uint16_t kEnter = 0x28;
constexpr std::uint16_t kF1 = 0x3A, kF12 = 0x45;
constexpr std::uint16_t kF5 = 0x3E;
constexpr std::uint16_t kF6 = 0x3F;
constexpr std::uint16_t kF7 = 0x40;
constexpr std::uint16_t kInsert = 0x49, kHome = 0x4A, kPageUp = 0x4B, kDelete = 0x4C, kEnd = 0x4D,
                        kPageDown = 0x4E, kRight = 0x4F, kLeft = 0x50, kDown = 0x51, kUp = 0x52;
constexpr std::uint16_t kKeypadEnter = 0x58;
constexpr std::uint16_t kF11 = 0x44;
constexpr std::uint16_t kTab = 0x2B;
constexpr std::uint16_t kDigit1 = 0x1E, kDigit0 = 0x27;
constexpr std::uint16_t kKeyC = 0x06, kKeyF = 0x09, kKeyG = 0x0A, kKeyP = 0x13, kKeyS = 0x16;

// Alt+Shift with a letter for the page and the window; Alt+Enter and Ctrl with F5-F7 for the
// window, where no browser claims them (X servers take Ctrl+Alt+F5, so Ctrl+Shift+F5 too).
constexpr std::array<HostChord, 12> kHostChords{{
    {HostKey::kToggleFullscreen, kKeyF, false, true, true, false, true, "Alt+Shift+F"},
    {HostKey::kScreenshot, kKeyP, false, true, true, false, true, "Alt+Shift+P"},
    {HostKey::kToggleCapture, kKeyG, false, true, true, false, true, "Alt+Shift+G"},
    {HostKey::kNextPhosphor, kKeyC, false, true, true, false, true, "Alt+Shift+C"},
    {HostKey::kNextScaling, kKeyS, false, true, true, false, true, "Alt+Shift+S"},
    {HostKey::kToggleFullscreen, kEnter, false, true, false, true, false, "Alt+Enter"},
    {HostKey::kToggleFullscreen, kKeypadEnter, false, true, false, true, false, ""},
    {HostKey::kScreenshot, kF5, true, false, false, false, false, "Ctrl+F5"},
    {HostKey::kToggleCapture, kF5, true, true, false, true, false, "Ctrl+Alt+F5"},
    {HostKey::kToggleCapture, kF5, true, false, true, false, false, "Ctrl+Shift+F5"},
    {HostKey::kNextPhosphor, kF6, true, false, false, true, false, "Ctrl+F6"},
    {HostKey::kNextScaling, kF7, true, false, false, true, false, "Ctrl+F7"},
}};

// The host key a press is, among the page's chords or all of them.
HostKey ChordOf(const HostPress& press, bool page) {
    const std::uint16_t usage = press.named != 0 ? press.named : press.physical;
    const Modifiers& m = press.mods;
    for (const HostChord& chord : kHostChords) {
        if (page && !chord.page) continue;
        if (chord.usage == usage && chord.ctrl == m.ctrl && chord.alt == m.alt &&
            (chord.any_shift || chord.shift == m.shift))
            return chord.key;
    }
    return HostKey::kNone;
}

// The keys browsers and desktops navigate with, whatever the PC would give for them.
bool BrowsersOwn(const HostPress& press) {
    const Modifiers& m = press.mods;
    const std::uint16_t named = press.named;
    if (m.meta || named == kF5 || named == kF11 || named == kF12) return true;
    if (m.ctrl && m.alt && named >= kF1 && named <= kF12) return true;
    if (m.ctrl && !m.alt) {
        if (named == kTab || named == kPageUp || named == kPageDown) return true;
        char32_t c = press.character;
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c == 'r' || c == 'w' || c == 't' || c == 'n' || c == 'l') return true;
    }
    if (m.alt && !m.ctrl) {
        if (named == kLeft || named == kRight) return true;
        if (press.physical >= kDigit1 && press.physical <= kDigit0) return true;
    }
    return false;
}

constexpr std::array kRows{
    // Letters, in the order of their usage ids.
    Typing(0x04, "KeyA", 30),
    Typing(0x05, "KeyB", 48),
    Typing(0x06, "KeyC", 46),
    Typing(0x07, "KeyD", 32),
    Typing(0x08, "KeyE", 18),
    Typing(0x09, "KeyF", 33),
    Typing(0x0A, "KeyG", 34),
    Typing(0x0B, "KeyH", 35),
    Typing(0x0C, "KeyI", 23),
    Typing(0x0D, "KeyJ", 36),
    Typing(0x0E, "KeyK", 37),
    Typing(0x0F, "KeyL", 38),
    Typing(0x10, "KeyM", 50),
    Typing(0x11, "KeyN", 49),
    Typing(0x12, "KeyO", 24),
    Typing(0x13, "KeyP", 25),
    Typing(0x14, "KeyQ", 16),
    Typing(0x15, "KeyR", 19),
    Typing(0x16, "KeyS", 31),
    Typing(0x17, "KeyT", 20),
    Typing(0x18, "KeyU", 22),
    Typing(0x19, "KeyV", 47),
    Typing(0x1A, "KeyW", 17),
    Typing(0x1B, "KeyX", 45),
    Typing(0x1C, "KeyY", 21),
    Typing(0x1D, "KeyZ", 44),
    // The digit row: with Alt, codes of their own.
    Typing(0x1E, "Digit1", 2, 120),
    Typing(0x1F, "Digit2", 3, 121),
    Typing(0x20, "Digit3", 4, 122),
    Typing(0x21, "Digit4", 5, 123),
    Typing(0x22, "Digit5", 6, 124),
    Typing(0x23, "Digit6", 7, 125),
    Typing(0x24, "Digit7", 8, 126),
    Typing(0x25, "Digit8", 9, 127),
    Typing(0x26, "Digit9", 10, 128),
    Typing(0x27, "Digit0", 11, 129),
    Typing(0x2D, "Minus", 12, 130),
    Typing(0x2E, "Equal", 13, 131),
    Typing(0x2C, "Space", 57),
    Typing(0x2F, "BracketLeft", 26),
    Typing(0x30, "BracketRight", 27),
    Typing(0x31, "Backslash", 43),
    Typing(0x33, "Semicolon", 39),
    Typing(0x34, "Quote", 40),
    Typing(0x35, "Backquote", 41),
    Typing(0x36, "Comma", 51),
    Typing(0x37, "Period", 52),
    Typing(0x38, "Slash", 53),
    Typing(0x64, "IntlBackslash", 86),
    // Keys with a character of their own. Alt+Enter alone is the host's; with Ctrl it is Ctrl.
    Named(0x29, "Escape", 1, {27, 1}, {27, 1}, {27, 1}, {27, 1}),
    Named(kEnter, "Enter", 28, {13, 28}, {13, 28}, {10, 28}, {10, 28}),
    Named(kKeypadEnter, "NumpadEnter", 28, {13, 28}, {13, 28}, {10, 28}, {10, 28}),
    Named(0x2A, "Backspace", 14, {8, 14}, {8, 14}, {127, 14}, Ext(14)),
    Named(0x2B, "Tab", 15, {9, 15}, Ext(15), Ext(148), Ext(165)),
    // Function keys.
    Function(0x3A, "F1", 59, 84, 94, 104),
    Function(0x3B, "F2", 60, 85, 95, 105),
    Function(0x3C, "F3", 61, 86, 96, 106),
    Function(0x3D, "F4", 62, 87, 97, 107),
    Function(kF5, "F5", 63, 88, 98, 108),
    Function(0x3F, "F6", 64, 89, 99, 109),
    Function(0x40, "F7", 65, 90, 100, 110),
    Function(0x41, "F8", 66, 91, 101, 111),
    Function(0x42, "F9", 67, 92, 102, 112),
    Function(0x43, "F10", 68, 93, 103, 113),
    Function(0x44, "F11", 133, 135, 137, 139),
    Function(0x45, "F12", 134, 136, 138, 140),
    // The cursor and editing block.
    Cursor(kInsert, "Insert", 82, 146, 162),
    Cursor(kHome, "Home", 71, 119, 151),
    Cursor(kPageUp, "PageUp", 73, 132, 153),
    Cursor(kDelete, "Delete", 83, 147, 163),
    Cursor(kEnd, "End", 79, 117, 159),
    Cursor(kPageDown, "PageDown", 81, 118, 161),
    Cursor(kRight, "ArrowRight", 77, 116, 157),
    Cursor(kLeft, "ArrowLeft", 75, 115, 155),
    Cursor(kDown, "ArrowDown", 80, 145, 160),
    Cursor(kUp, "ArrowUp", 72, 141, 152),
    // The keypad.
    Keypad(0x59, "Numpad1", kEnd),
    Keypad(0x5A, "Numpad2", kDown),
    Keypad(0x5B, "Numpad3", kPageDown),
    Keypad(0x5C, "Numpad4", kLeft),
    Keypad(0x5E, "Numpad6", kRight),
    Keypad(0x5F, "Numpad7", kHome),
    Keypad(0x60, "Numpad8", kUp),
    Keypad(0x61, "Numpad9", kPageUp),
    Keypad(0x62, "Numpad0", kInsert),
    Keypad(0x63, "NumpadDecimal", kDelete),
};

constexpr PcKey kTaken{KeyUse::kTaken, {}, HostKey::kNone};
constexpr PcKey Gives(KeyPress key) { return {KeyUse::kKey, key, HostKey::kNone}; }

PcKey NamedKey(const KeyRow& key, const Modifiers& m) {
    const KeyRow* row = &key;
    if (row->num_lock_off != 0 && !m.num_lock && !m.shift) row = KeyRowOfUsage(row->num_lock_off);
    const KeyPress& k = m.alt ? row->alt : m.ctrl ? row->ctrl : m.shift ? row->shift : row->plain;
    if (k == KeyPress{}) return {};
    return Gives(k);
}

PcKey TypedKey(char32_t c, const KeyRow* row, const Modifiers& m) {
    const Code scan = row != nullptr ? row->scan : 0;
    // AltGr (or Ctrl+Alt, as some systems report it) picks a character of the layout.
    if (m.alt_gr || (m.ctrl && m.alt) || (!m.ctrl && !m.alt)) {
        if (c < 32 || c >= 127) return {};
        return {KeyUse::kTyped, {static_cast<Code>(c), scan}, HostKey::kNone};
    }
    // Alt: the physical key's code, as a PC gives it under any layout.
    if (m.alt) {
        if (row == nullptr || row->alt_code == 0) return kTaken;
        return Gives(Ext(row->alt_code));
    }
    // Ctrl: the control characters of the layout's letters and of [ \ ] and -.
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c >= 'a' && c <= 'z') return Gives({static_cast<Code>(c - 'a' + 1), scan});
    switch (c) {
        case '[':
            return Gives({27, scan});
        case '\\':
            return Gives({28, scan});
        case ']':
            return Gives({29, scan});
        case '-':
            return Gives({31, scan});
        default:
            return kTaken;
    }
}

// The one character a UTF-8 text holds, within the 16-bit range a browser counts as one; 0
// when it holds none or more.
char32_t OneCharacter(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else {
        return 0;
    }
    if (text.size() != length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

}  // namespace

std::span<const KeyRow> KeyRows() { return kRows; }

std::span<const HostChord> HostChords() { return kHostChords; }

std::string_view PageChordName(HostKey key) {
    for (const HostChord& chord : HostChords())
        if (chord.key == key && chord.page) return chord.name;
    return {};
}

std::string WindowChordNames(HostKey key) {
    std::string names;
    for (const HostChord& chord : HostChords()) {
        if (chord.key != key || chord.name.empty()) continue;
        if (!names.empty()) names += " or ";
        names += chord.name;
    }
    return names;
}

const KeyRow* KeyRowOfUsage(std::uint16_t usage) {
    for (const KeyRow& row : kRows)
        if (row.usage == usage) return &row;
    return nullptr;
}

const KeyRow* KeyRowOfCode(std::string_view code) {
    for (const KeyRow& row : kRows)
        if (row.code == code) return &row;
    return nullptr;
}

namespace {

// A press as the PC gives it, host keys aside.
PcKey PcOf(const HostPress& press) {
    if (press.named != 0) {
        const KeyRow* row = KeyRowOfUsage(press.named);
        return row != nullptr ? NamedKey(*row, press.mods) : PcKey{};
    }
    if (press.character != 0)
        return TypedKey(press.character, KeyRowOfUsage(press.physical), press.mods);
    return {};
}

}  // namespace

PcKey ToPcKey(const HostPress& press) {
    if (const HostKey host = ChordOf(press, false); host != HostKey::kNone)
        return {KeyUse::kHost, {}, host};
    return PcOf(press);
}

namespace {

// A browser's press as the host's: a key without a character has a name, which for every key
// the PC has is the code name of the key it is ("Home" from the keypad with Num Lock off,
// "Enter" from the keypad's). Nothing when the key is neither.
std::optional<HostPress> BrowserPress(std::string_view code, std::string_view key, Modifiers mods) {
    HostPress press;
    press.mods = mods;
    if (const KeyRow* row = KeyRowOfCode(code)) press.physical = row->usage;
    press.character = OneCharacter(key);
    if (press.character == 0) {
        const KeyRow* named = KeyRowOfCode(key);
        if (named == nullptr) return std::nullopt;
        press.named = named->usage;
    }
    return press;
}

}  // namespace

PcKey BrowserToPcKey(std::string_view code, std::string_view key, Modifiers mods) {
    const auto press = BrowserPress(code, key, mods);
    return press ? ToPcKey(*press) : PcKey{};
}

PcKey PageKey(std::string_view code, std::string_view key, Modifiers mods,
              const std::bitset<256>& acted_on) {
    if (mods.meta) return {};
    // The page's chords by the physical key alone: on a Mac, Option makes of a letter another
    // character, or a dead key.
    HostPress physical;
    physical.mods = mods;
    if (const KeyRow* row = KeyRowOfCode(code)) physical.physical = row->usage;
    if (const HostKey host = ChordOf(physical, true); host != HostKey::kNone)
        return {KeyUse::kHost, {}, host};
    const auto press = BrowserPress(code, key, mods);
    if (!press) return {};
    if (BrowsersOwn(*press)) return {};
    const PcKey pc = PcOf(*press);
    const bool function = press->named >= kF1 && press->named <= kF12;
    if (pc.use == KeyUse::kHost || pc.use == KeyUse::kNotOurs ||
        (!function && !mods.ctrl && !mods.alt))
        return pc;
    if (pc.use == KeyUse::kTaken) return {};  // it gives the program nothing to act on
    const bool acts = pc.key.character != 0 ? acted_on.test(pc.key.character)
                                            : acted_on.test(0) || acted_on.test(pc.key.scan);
    return acts ? pc : PcKey{};
}

}  // namespace platform
