// The one key table through the page's door: a browser key (KeyboardEvent.code and .key, the
// modifiers) as the PC keyboard gives it, for every letter, digit and extended key.
#include "platform/hosts/pc_keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "pc_keyboard.hpp"

namespace {

using platform::BrowserToPcKey;
using platform::HostKey;
using platform::KeyPress;
using platform::KeyUse;
using platform::Modifiers;
using platform::PcKey;

KeyPress Press(int character, int scan) {
    return {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}
PcKey Gives(int character, int scan) {
    return {KeyUse::kKey, Press(character, scan), HostKey::kNone};
}
PcKey Typed(int character, int scan) {
    return {KeyUse::kTyped, Press(character, scan), HostKey::kNone};
}
PcKey Host(HostKey key) { return {KeyUse::kHost, {}, key}; }
const PcKey kTaken{KeyUse::kTaken, {}, HostKey::kNone};
const PcKey kNotOurs{};

constexpr Modifiers kPlain{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kCtrlShift{.shift = true, .ctrl = true};
constexpr Modifiers kAltShift{.shift = true, .alt = true};
constexpr Modifiers kCtrlAlt{.ctrl = true, .alt = true};

std::string Text(char c) { return std::string(1, c); }

TEST(BrowserKeys, EveryLetterTypesItselfAndGivesItsScanCodeWithAltAndCtrl) {
    for (char c = 'a'; c <= 'z'; ++c) {
        const char upper = static_cast<char>(c - 'a' + 'A');
        const std::string code = std::string("Key") + upper;
        SCOPED_TRACE(code);
        const int scan = pc_keyboard::ScanOf(c);
        ASSERT_NE(scan, 0);
        // The physical key's USB usage id, which is also SDL's scan code of it.
        const auto* row = platform::KeyRowOfCode(code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->usage, 0x04 + (c - 'a'));
        EXPECT_EQ(BrowserToPcKey(code, Text(c), kPlain), Typed(c, scan));
        EXPECT_EQ(BrowserToPcKey(code, Text(upper), kShift), Typed(upper, scan));
        EXPECT_EQ(BrowserToPcKey(code, Text(c), kAlt), Gives(0, scan));
        EXPECT_EQ(BrowserToPcKey(code, Text(c), kCtrl), Gives(c - 'a' + 1, scan));
        EXPECT_EQ(BrowserToPcKey(code, Text(upper), kCtrlShift), Gives(c - 'a' + 1, scan));
    }
}

TEST(BrowserKeys, EveryDigitRowKeyTypesItselfAndHasAnAltCodeOfItsOwn) {
    const std::string codes[] = {"Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6",
                                 "Digit7", "Digit8", "Digit9", "Digit0", "Minus",  "Equal"};
    const std::string_view keys = "1234567890-=";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const char c = keys[i];
        SCOPED_TRACE(codes[i]);
        const int scan = pc_keyboard::ScanOf(c);
        EXPECT_EQ(BrowserToPcKey(codes[i], Text(c), kPlain), Typed(c, scan));
        EXPECT_EQ(BrowserToPcKey(codes[i], Text(c), kAlt),
                  Gives(0, pc_keyboard::AltCodeOfDigitRow(c)));
        // Ctrl makes a control character of "-" only.
        EXPECT_EQ(BrowserToPcKey(codes[i], Text(c), kCtrl), c == '-' ? Gives(31, scan) : kTaken);
    }
}

TEST(BrowserKeys, EveryExtendedKeyGivesZeroAndItsCodeInEachState) {
    for (const auto& key : pc_keyboard::ExtendedKeys()) {
        SCOPED_TRACE(std::string(key.browser));
        EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kPlain), Gives(0, key.plain));
        EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kShift), Gives(0, key.shift));
        EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kAlt), Gives(0, key.alt));
        EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kAltShift), Gives(0, key.alt));
        // Ctrl+F5, F6 and F7 are the host's: screenshot, palette, scaling.
        if (key.browser != "F5" && key.browser != "F6" && key.browser != "F7") {
            EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kCtrl), Gives(0, key.ctrl));
        }
    }
}

TEST(BrowserKeys, TheKeypadIsTheCursorBlockWithNumLockOffAndDigitsWithItOn) {
    const auto extended = pc_keyboard::ExtendedKeys();
    for (const auto& pad : pc_keyboard::kKeypad) {
        SCOPED_TRACE(std::string(pad.browser));
        int plain = 0;
        int ctrl = 0;
        for (const auto& key : extended)
            if (key.browser == pad.cursor) {
                plain = key.plain;
                ctrl = key.ctrl;
            }
        // The browser names the key it is: "Home" for the keypad's 7 with Num Lock off.
        EXPECT_EQ(BrowserToPcKey(pad.browser, pad.cursor, kPlain), Gives(0, plain));
        EXPECT_EQ(BrowserToPcKey(pad.browser, pad.cursor, kCtrl), Gives(0, ctrl));
        // With Num Lock on it types a character; the PC gives no code of its own with Alt.
        EXPECT_EQ(BrowserToPcKey(pad.browser, "7", {.num_lock = true}), Typed('7', 0));
        EXPECT_EQ(BrowserToPcKey(pad.browser, "7", {.alt = true, .num_lock = true}), kTaken);
    }
}

TEST(BrowserKeys, KeysWithACharacterOfTheirOwnHostKeysAndKeysThatAreNotThePcs) {
    struct Case {
        const char* name;
        const char* code;
        const char* key;
        Modifiers mods;
        PcKey expected;
    };
    const Case cases[] = {
        {"Escape", "Escape", "Escape", kPlain, Gives(27, 1)},
        {"Shift+Escape", "Escape", "Escape", kShift, Gives(27, 1)},
        {"Enter", "Enter", "Enter", kPlain, Gives(13, 28)},
        {"keypad Enter", "NumpadEnter", "Enter", kPlain, Gives(13, 28)},
        {"Ctrl+Enter", "Enter", "Enter", kCtrl, Gives(10, 28)},
        {"Ctrl+Alt+Enter counts as Ctrl", "Enter", "Enter", kCtrlAlt, Gives(10, 28)},
        {"Backspace", "Backspace", "Backspace", kPlain, Gives(8, 14)},
        {"Ctrl+Backspace", "Backspace", "Backspace", kCtrl, Gives(127, 14)},
        {"Alt+Backspace", "Backspace", "Backspace", kAlt, Gives(0, 14)},
        {"Tab", "Tab", "Tab", kPlain, Gives(9, 15)},
        {"Shift+Tab", "Tab", "Tab", kShift, Gives(0, 15)},
        {"Ctrl+Tab", "Tab", "Tab", kCtrl, Gives(0, 148)},
        {"Alt+Tab", "Tab", "Tab", kAlt, Gives(0, 165)},
        {"Space", "Space", " ", kPlain, Typed(' ', 57)},
        {"Alt+Space", "Space", " ", kAlt, Gives(0, 57)},
        {"Ctrl+[", "BracketLeft", "[", kCtrl, Gives(27, 26)},
        {"Ctrl+\\", "Backslash", "\\", kCtrl, Gives(28, 43)},
        {"Ctrl+]", "BracketRight", "]", kCtrl, Gives(29, 27)},
        {"Ctrl+; gives nothing", "Semicolon", ";", kCtrl, kTaken},
        {"Alt+a on a French layout: the key where it lies", "KeyQ", "a", kAlt, Gives(0, 16)},
        {"Ctrl+a on a French layout: the layout's letter", "KeyQ", "a", kCtrl, Gives(1, 16)},
        {"AltGr+q types the layout's @", "KeyQ", "@", {.alt_gr = true}, Typed('@', 16)},
        {"Ctrl+Alt+q as AltGr", "KeyQ", "@", kCtrlAlt, Typed('@', 16)},
        {"a key made by a script, with no code", "", "x", kPlain, Typed('x', 0)},
        {"Ctrl+F5", "F5", "F5", kCtrl, Host(HostKey::kScreenshot)},
        {"Ctrl+Alt+F5", "F5", "F5", kCtrlAlt, Host(HostKey::kToggleCapture)},
        {"Ctrl+Shift+F5", "F5", "F5", kCtrlShift, Host(HostKey::kToggleCapture)},
        {"Ctrl+F6", "F6", "F6", kCtrl, Host(HostKey::kNextPalette)},
        {"Ctrl+Shift+F7", "F7", "F7", kCtrlShift, Host(HostKey::kNextScaling)},
        {"Ctrl+Alt+F6 stays the PC's", "F6", "F6", kCtrlAlt, Gives(0, 109)},
        {"Alt+Enter", "Enter", "Enter", kAlt, Host(HostKey::kToggleFullscreen)},
        {"Alt+keypad Enter", "NumpadEnter", "Enter", kAlt, Host(HostKey::kToggleFullscreen)},
        {"Shift alone", "ShiftLeft", "Shift", kShift, kNotOurs},
        {"F13, which the PC does not have", "F13", "F13", kPlain, kNotOurs},
        {"a letter the PC has no code for", "KeyE", "\xC3\xA9", kPlain, kNotOurs},
        {"Ctrl with such a letter", "KeyE", "\xC3\xA9", kCtrl, kTaken},
        {"a character beyond 16 bits", "KeyE", "\xF0\x9F\x98\x80", kPlain, kNotOurs},
        {"a dead key", "BracketLeft", "Dead", kPlain, kNotOurs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowserToPcKey(c.code, c.key, c.mods), c.expected);
    }
}

}  // namespace
