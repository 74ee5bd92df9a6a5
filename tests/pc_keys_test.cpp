// The one key table through the page's door: a browser key (KeyboardEvent.code and .key, the
// modifiers) as the PC keyboard gives it, for every letter, digit and extended key.
#include "platform/keys/pc_keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "pc_keyboard.hpp"
#include "shell/main_loop.hpp"

namespace {

using platform::BrowserToPcKey;
using platform::HostKey;
using platform::KeyPress;
using platform::KeyUse;
using platform::Modifiers;
using platform::PageKey;
using platform::PcKey;

// Both codes are narrowed to a byte without a check, so expected values must lie in 0 to 255: 300
// would silently become 44. The largest scan code used here is 165, for Alt+Tab.
KeyPress Press(int character, int scan) {
    return {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}
// Expects the use kKey, which covers control characters, such as Enter with 13 and 28, and keys
// that give 0 and a code, such as Home with 0 and 71.
PcKey Gives(int character, int scan) {
    return {KeyUse::kKey, Press(character, scan), HostKey::kNone};
}
// Carries the same two codes as Gives would, but under the use kTyped: Space is expected as typed
// 32 and 57, while Enter is not typed.
PcKey Typed(int character, int scan) {
    return {KeyUse::kTyped, Press(character, scan), HostKey::kNone};
}
// The press is left empty: a host key is told by its HostKey alone.
PcKey Host(HostKey key) { return {KeyUse::kHost, {}, key}; }
// Expected where a key gives no press and still does not count as foreign: Ctrl+; or Alt with a
// keypad digit while Num Lock is on.
const PcKey kTaken{KeyUse::kTaken, {}, HostKey::kNone};
// The default PcKey stands for a key that is left alone, such as Shift by itself, F13 or a dead
// key.
const PcKey kNotOurs{};

constexpr Modifiers kPlain{};
// Designated initialisers must follow the order in which Modifiers declares its members, so the
// combinations below name shift before ctrl and ctrl before alt; C++ refuses another order.
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kCtrlShift{.shift = true, .ctrl = true};
constexpr Modifiers kAltShift{.shift = true, .alt = true};
constexpr Modifiers kCtrlAlt{.ctrl = true, .alt = true};

// Builds .key for a key that types, where a browser puts the character itself. std::string has no
// constructor from a lone char, hence the count of 1.
std::string Text(char c) { return std::string(1, c); }

// A browser's press (KeyboardEvent.code and .key, the modifiers) and what it must give.
struct Case {
    // Goes into SCOPED_TRACE, so a failure inside the loop says which row it came from.
    const char* name;
    // Where the key lies, whatever the layout: "KeyQ" is the same place even if the layout types
    // "a" there. It is empty for a press made by a script.
    const char* code;
    // What the layout makes of the key: UTF-8 text, or a name such as "Enter" or "Dead".
    const char* key;
    Modifiers mods;
    PcKey expected;
};

TEST(BrowserKeys, EveryLetterTypesItselfAndGivesItsScanCodeWithAltAndCtrl) {
    for (char c = 'a'; c <= 'z'; ++c) {
        const char upper = static_cast<char>(c - 'a' + 'A');
        const std::string code = std::string("Key") + upper;
        SCOPED_TRACE(code);
        // Worked out from the keyboard's rows: q opens its row at 16, a opens the next at 30, and
        // z is second in a row that starts at 43 with the backslash, so 44.
        const int scan = pc_keyboard::ScanOf(c);
        // ScanOf answers 0 for a character in none of its rows. The test stops there, since the
        // checks below would otherwise expect a code that belongs to no key.
        ASSERT_NE(scan, 0);
        // The physical key's USB usage id, which is also SDL's scan code of it.
        const auto* row = platform::KeyRowOfCode(code);
        // Must be an ASSERT, because the next line reads through the pointer.
        ASSERT_NE(row, nullptr);
        // Usage ids follow the alphabet, not the rows: a is 4 and z is 4 + 25 = 29.
        EXPECT_EQ(row->usage, 0x04 + (c - 'a'));
        EXPECT_EQ(BrowserToPcKey(code, Text(c), kPlain), Typed(c, scan));
        EXPECT_EQ(BrowserToPcKey(code, Text(upper), kShift), Typed(upper, scan));
        // With Alt the character is 0 and only the scan code tells the letters apart: Alt+A gives
        // 0 and 30.
        EXPECT_EQ(BrowserToPcKey(code, Text(c), kAlt), Gives(0, scan));
        // Ctrl turns a letter into its place in the alphabet, 1 to 26, and keeps the scan code:
        // Ctrl+C gives 3 and 46.
        EXPECT_EQ(BrowserToPcKey(code, Text(c), kCtrl), Gives(c - 'a' + 1, scan));
        // With Shift the browser reports a capital, yet the control character must stay the same
        // as for the small letter.
        EXPECT_EQ(BrowserToPcKey(code, Text(upper), kCtrlShift), Gives(c - 'a' + 1, scan));
    }
}

TEST(BrowserKeys, EveryDigitRowKeyTypesItselfAndHasAnAltCodeOfItsOwn) {
    const std::string codes[] = {"Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6",
                                 "Digit7", "Digit8", "Digit9", "Digit0", "Minus",  "Equal"};
    // Runs in step with codes, index by index, so the two must keep the same order and length; 0
    // comes after 9, as on the keyboard.
    const std::string_view keys = "1234567890-=";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const char c = keys[i];
        SCOPED_TRACE(codes[i]);
        const int scan = pc_keyboard::ScanOf(c);
        EXPECT_EQ(BrowserToPcKey(codes[i], Text(c), kPlain), Typed(c, scan));
        // The code is not the scan code here: Alt+1 gives 0 and 120, Alt+0 gives 129, Alt+- gives
        // 130 and Alt+= gives 131, while their scan codes are 2, 11, 12 and 13.
        EXPECT_EQ(BrowserToPcKey(codes[i], Text(c), kAlt),
                  Gives(0, pc_keyboard::AltCodeOfDigitRow(c)));
        // Ctrl makes a control character of "-" only.
        EXPECT_EQ(BrowserToPcKey(codes[i], Text(c), kCtrl), c == '-' ? Gives(31, scan) : kTaken);
    }
}

TEST(BrowserKeys, EveryExtendedKeyGivesZeroAndItsCodeInEachState) {
    for (const auto& key : pc_keyboard::ExtendedKeys()) {
        SCOPED_TRACE(std::string(key.browser));
        // These keys have no character, so .code and .key hold the same name and one string serves
        // for both. F1 gives 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt.
        EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kPlain), Gives(0, key.plain));
        EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kShift), Gives(0, key.shift));
        EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kAlt), Gives(0, key.alt));
        // Alt outweighs Shift: Alt+Shift+F1 still gives 104, not 84.
        EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kAltShift), Gives(0, key.alt));
        // Ctrl+F5, F6 and F7 are the host's: screenshot, palette, scaling.
        if (key.browser != "F5" && key.browser != "F6" && key.browser != "F7") {
            EXPECT_EQ(BrowserToPcKey(key.browser, key.browser, kCtrl), Gives(0, key.ctrl));
        }
    }
}

// The typed character comes from .key and not from the key's place: with Num Lock on, every keypad
// key here is handed "7", even the decimal key, and must type 7 with scan code 0.
TEST(BrowserKeys, TheKeypadIsTheCursorBlockWithNumLockOffAndDigitsWithItOn) {
    const auto extended = pc_keyboard::ExtendedKeys();
    for (const auto& pad : pc_keyboard::kKeypad) {
        SCOPED_TRACE(std::string(pad.browser));
        // Both stay 0 when no extended key bears the cursor name, so a misspelt name in kKeypad
        // shows up as an expected 0 and 0.
        int plain = 0;
        int ctrl = 0;
        for (const auto& key : extended)
            if (key.browser == pad.cursor) {
                // For Numpad7 the match is Home, which makes these 71 and 119.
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
    // Alt goes by the key's place and Ctrl by the layout's letter: where KeyQ types "a", Alt gives
    // 0 and 16, but Ctrl gives 1 with scan code 16. Ctrl and Alt together depend on the key: with
    // "@" they are AltGr and type it, with Enter they count as Ctrl and give 10, and with F6 they
    // take the Alt code, 103 + 6 = 109.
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
        {"Ctrl+F6", "F6", "F6", kCtrl, Host(HostKey::kNextPhosphor)},
        {"Ctrl+Shift+F7", "F7", "F7", kCtrlShift, Host(HostKey::kNextScaling)},
        {"Ctrl+Alt+F6 stays the PC's", "F6", "F6", kCtrlAlt, Gives(0, 109)},
        {"Alt+Enter", "Enter", "Enter", kAlt, Host(HostKey::kToggleFullscreen)},
        {"Alt+keypad Enter", "NumpadEnter", "Enter", kAlt, Host(HostKey::kToggleFullscreen)},
        // The chords the window shares with the page.
        {"Alt+Shift+F", "KeyF", "F", kAltShift, Host(HostKey::kToggleFullscreen)},
        {"Alt+Shift+P", "KeyP", "P", kAltShift, Host(HostKey::kScreenshot)},
        {"Alt+Shift+G", "KeyG", "G", kAltShift, Host(HostKey::kToggleCapture)},
        {"Alt+Shift+C", "KeyC", "C", kAltShift, Host(HostKey::kNextPhosphor)},
        {"Alt+Shift+S", "KeyS", "S", kAltShift, Host(HostKey::kNextScaling)},
        {"Alt+P stays the PC's", "KeyP", "p", kAlt, Gives(0, 25)},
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

// The page's rule, with the characters the program acts on: a key with Ctrl or Alt, or a
// function key, is the program's only where the PC gives one of them; the rest is the browser's.
TEST(PageKeys, AKeyWithCtrlAltOrMetaOrAFunctionKeyReachesTheProgramOnlyWhereItActs) {
    // Meta is tried with the page's rule only. It leaves the chord to the browser even for Esc,
    // which reaches the program with Ctrl or with Alt.
    constexpr Modifiers kMeta{.meta = true};
    // When the character is 0, the second code is looked up as if it were a character: F9 gives 0
    // and 67, which is 'C' and acted on, while F1 gives 0 and 59, which is not. Some host keys of
    // BrowserToPcKey, such as Ctrl+F5 and Alt+Enter, are the browser's here, whereas the Alt+Shift
    // chords stay the host's. Ctrl+Alt+q is not ours either, though AltGr+q, reported as alt_gr,
    // still types "@".
    const Case cases[] = {
        {"F9 plays back, 0 and 67 'C'", "F9", "F9", kPlain, Gives(0, 67)},
        {"Shift+F1, 0 and 84 'T'", "F1", "F1", kShift, Gives(0, 84)},
        {"Shift+F3, 0 and 86 'V'", "F3", "F3", kShift, Gives(0, 86)},
        {"Ctrl+F8, 0 and 101 'e'", "F8", "F8", kCtrl, Gives(0, 101)},
        {"Alt+F10, 0 and 113 'q'", "F10", "F10", kAlt, Gives(0, 113)},
        {"Ctrl+F6, 0 and 99 'c'", "F6", "F6", kCtrl, Gives(0, 99)},
        {"Alt+N, 0 and its scan code 49 '1'", "KeyN", "n", kAlt, Gives(0, 49)},
        {"Alt+] gives 0 and 27, Esc", "BracketRight", "]", kAlt, Gives(0, 27)},
        {"Ctrl+Home, 0 and 119 'w'", "Home", "Home", kCtrl, Gives(0, 119)},
        {"Ctrl+Right, 0 and 116 't'", "ArrowRight", "ArrowRight", kCtrl, Gives(0, 116)},
        {"Ctrl+[ is Esc", "BracketLeft", "[", kCtrl, Gives(27, 26)},
        {"Ctrl+Esc", "Escape", "Escape", kCtrl, Gives(27, 1)},
        {"Alt+Esc", "Escape", "Escape", kAlt, Gives(27, 1)},
        {"Ctrl+D, 4", "KeyD", "d", kCtrl, kNotOurs},
        {"Ctrl+S, 19", "KeyS", "s", kCtrl, kNotOurs},
        {"Ctrl+Shift+C, 3", "KeyC", "C", kCtrlShift, kNotOurs},
        {"Ctrl+Shift+B, 2", "KeyB", "B", kCtrlShift, kNotOurs},
        {"Ctrl+Shift+Delete, 0 and 147", "Delete", "Delete", kCtrlShift, kNotOurs},
        {"Ctrl+1, which the PC gives nothing for", "Digit1", "1", kCtrl, kNotOurs},
        {"Alt+F, 0 and 33", "KeyF", "f", kAlt, kNotOurs},
        {"Alt+E, 0 and 18", "KeyE", "e", kAlt, kNotOurs},
        {"Alt+Home, 0 and 151", "Home", "Home", kAlt, kNotOurs},
        {"Ctrl+Alt+q as AltGr types @", "KeyQ", "@", kCtrlAlt, kNotOurs},
        {"F1, 0 and 59", "F1", "F1", kPlain, kNotOurs},
        {"F6, 0 and 64", "F6", "F6", kPlain, kNotOurs},
        {"F12, 0 and 134", "F12", "F12", kPlain, kNotOurs},
        {"Shift+F2, 0 and 85 'U'", "F2", "F2", kShift, kNotOurs},
        {"Ctrl+F7, 0 and 100", "F7", "F7", kCtrl, kNotOurs},
        {"Alt+Enter, 10", "Enter", "Enter", kAlt, kNotOurs},
        // The keys browsers and desktops navigate with, even where the PC gives the program a
        // key it acts on.
        {"F5, 0 and 63", "F5", "F5", kPlain, kNotOurs},
        {"Shift+F5, 0 and 88 'X'", "F5", "F5", kShift, kNotOurs},
        {"Ctrl+F5", "F5", "F5", kCtrl, kNotOurs},
        {"Ctrl+Shift+F5", "F5", "F5", kCtrlShift, kNotOurs},
        {"Ctrl+Alt+F5", "F5", "F5", kCtrlAlt, kNotOurs},
        {"Ctrl+Alt+F10, 0 and 113 'q'", "F10", "F10", kCtrlAlt, kNotOurs},
        {"Ctrl+Alt+F1", "F1", "F1", kCtrlAlt, kNotOurs},
        {"F11, 0 and 133", "F11", "F11", kPlain, kNotOurs},
        {"Shift+F12, 0 and 136", "F12", "F12", kShift, kNotOurs},
        {"Ctrl+R, 18", "KeyR", "r", kCtrl, kNotOurs},
        {"Ctrl+Shift+T, 20", "KeyT", "T", kCtrlShift, kNotOurs},
        {"Ctrl+W, 23", "KeyW", "w", kCtrl, kNotOurs},
        {"Ctrl+N, 14", "KeyN", "n", kCtrl, kNotOurs},
        {"Ctrl+L, 12", "KeyL", "l", kCtrl, kNotOurs},
        {"Ctrl+W on a French layout, where Z lies", "KeyZ", "w", kCtrl, kNotOurs},
        {"Ctrl+Tab, 0 and 148", "Tab", "Tab", kCtrl, kNotOurs},
        {"Ctrl+Shift+Tab", "Tab", "Tab", kCtrlShift, kNotOurs},
        {"Ctrl+Page Down, 0 and 118 'v'", "PageDown", "PageDown", kCtrl, kNotOurs},
        {"Ctrl+Page Up, 0 and 132", "PageUp", "PageUp", kCtrl, kNotOurs},
        {"Alt+1, 0 and 120 'x'", "Digit1", "1", kAlt, kNotOurs},
        {"Alt+3, 0 and 122 'z'", "Digit3", "3", kAlt, kNotOurs},
        {"Alt+Shift+2, 0 and 121 'y'", "Digit2", "@", kAltShift, kNotOurs},
        {"Alt+Left, 0 and 155", "ArrowLeft", "ArrowLeft", kAlt, kNotOurs},
        {"Alt+Right, 0 and 157", "ArrowRight", "ArrowRight", kAlt, kNotOurs},
        {"Meta+1", "Digit1", "1", kMeta, kNotOurs},
        {"Meta+Esc", "Escape", "Escape", kMeta, kNotOurs},
        {"Meta+Alt+Shift+P", "KeyP", "P", {.shift = true, .alt = true, .meta = true}, kNotOurs},
        // The page's own keys stay the page's, under any layout (the key where P lies).
        {"Alt+Shift+F", "KeyF", "F", kAltShift, Host(HostKey::kToggleFullscreen)},
        {"Alt+Shift+P", "KeyP", "P", kAltShift, Host(HostKey::kScreenshot)},
        {"Alt+Shift+G where Option makes a dead key", "KeyG", "Dead", kAltShift,
         Host(HostKey::kToggleCapture)},
        {"Alt+Shift+P on a Mac, Option's character", "KeyP", "\xE2\x88\x8F", kAltShift,
         Host(HostKey::kScreenshot)},
        {"Alt+Shift+G", "KeyG", "G", kAltShift, Host(HostKey::kToggleCapture)},
        {"Alt+Shift+C", "KeyC", "C", kAltShift, Host(HostKey::kNextPhosphor)},
        {"Alt+Shift+S", "KeyS", "S", kAltShift, Host(HostKey::kNextScaling)},
        // Keys without Ctrl, Alt or Meta are as ever, acted on or not.
        {"d", "KeyD", "d", kPlain, Typed('d', 32)},
        {"Shift+1", "Digit1", "!", kShift, Typed('!', 2)},
        {"AltGr+q types @", "KeyQ", "@", {.alt_gr = true}, Typed('@', 16)},
        {"Home, 0 and 71", "Home", "Home", kPlain, Gives(0, 71)},
        {"Insert, 0 and 82 'R'", "Insert", "Insert", kPlain, Gives(0, 82)},
        {"Enter", "Enter", "Enter", kPlain, Gives(13, 28)},
        {"Shift alone", "ShiftLeft", "Shift", kShift, kNotOurs},
    };
    // The expected values above rest on the program's own set, so a key added to it or dropped
    // from it can change what a row must expect.
    const auto acted_on = KeysActedOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageKey(c.code, c.key, c.mods, acted_on), c.expected);
    }
}

// The rule asks the set it is given, not a list of its own.
TEST(PageKeys, FollowTheSetTheyAreGiven) {
    // One bit for each byte value, with only 59 set, the number of ';'. It is chosen because F1
    // gives that very number as its second code.
    std::bitset<256> semicolon;
    semicolon.set(';');
    // The same F1 that is left to the browser under the program's set is now let through, since 59
    // is in this one.
    EXPECT_EQ(PageKey("F1", "F1", kPlain, semicolon), Gives(0, 59));
    // The other way round: F9 gives 0 and 67, and 67 is missing here.
    EXPECT_EQ(PageKey("F9", "F9", kPlain, semicolon), kNotOurs);
    // d is third in the row that starts at 30, so Alt+D gives 0 and 32, and 32 is not in the set.
    EXPECT_EQ(PageKey("KeyD", "d", kAlt, semicolon), kNotOurs);
    // What is looked up is the code the PC gives for the chord, not the character on the key, so
    // having ';' in the set does not help.
    EXPECT_EQ(PageKey("Semicolon", ";", kCtrl, semicolon), kNotOurs) << "Ctrl+; gives nothing";
    // The braces make an empty set: a plain letter is typed without being looked up, or it would
    // be lost here.
    EXPECT_EQ(PageKey("KeyD", "d", kPlain, {}), Typed('d', 32));
}

}  // namespace
