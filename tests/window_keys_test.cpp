// The window's keyboard as the PC gives it: one table of presses and what the program sees.
#ifdef HYPERCUBE_WINDOW_HOST
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pc_keyboard.hpp"
#include "platform/window/sdl_keys.hpp"

using platform::HostKey;
using platform::KeyPress;
using platform::TranslateKey;

namespace {

// Checks how TranslateKey turns an SDL key code, scan code and modifier mask into key presses for
// the program, an action for the host, and a flag saying whether the text input is dropped. A
// table written out by hand covers named keys, layouts and the host's own chords. Two sweeps then
// take letters, the digit row, extended keys and the keypad in turn, with expected codes mostly
// from pc_keyboard. The sweeps share ExpectMeaning, which also demands that the host gets nothing,
// so chords that act on the window belong in the table.
struct Case {
    const char* name;
    // The key by the layout's meaning, while the scan code below is its place on the board. They
    // part on a French layout: SDLK_a with SDL_SCANCODE_Q expects Alt to give 16, the code of the
    // place, not of the letter.
    SDL_Keycode key;
    SDL_Scancode scancode;
    Uint16 mods;
    // The presses expected, in order. Empty means the key event itself gives the program nothing:
    // the text input types it, the host takes it, or it is swallowed as Ctrl+1 is.
    std::vector<KeyPress> keys;
    // Rows fill the struct by position, so one that expects drop_text to be false must spell out
    // kNone here first. A new field is best added last, with a default, to keep the rows valid.
    HostKey host = HostKey::kNone;
    // True when the text input for the same key must be ignored. Ctrl+1 has no presses and keeps
    // this true, so no 1 arrives; plain a has no presses and sets it false, so the letter comes as
    // text.
    bool drop_text = true;
};

// The left-hand modifiers stand for both sides in most rows; a few rows use KMOD_RSHIFT,
// KMOD_RCTRL and KMOD_RALT so that the right-hand keys are tried too.
constexpr Uint16 kShift = KMOD_LSHIFT;
constexpr Uint16 kCtrl = KMOD_LCTRL;
constexpr Uint16 kAlt = KMOD_LALT;
// An extended key: character 0 marks it and the scan field carries the code. The cast is needed
// because braces refuse to narrow an int.
KeyPress Ext(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }
// A key with a character and a scan code, which vary apart: Enter is 13 with 28, and Ctrl+Enter is
// 10 with the same 28.
KeyPress Chr(int c, int scan) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(scan)};
}

const std::vector<Case>& Cases() {
    // The F1 to F10 codes run in steps: plain 59 to 68, Shift adds 25, Ctrl 35 and Alt 45, so F1
    // gives 59, 84, 94 and 104. F11 and F12 lie outside that run, at 133 and 134 plain, and
    // Shift+F12 is 136.
    static const std::vector<Case> cases = {
        // Keys with a character of their own, whatever the modifiers.
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, {Chr(27, 1)}},
        {"Shift+Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kShift, {Chr(27, 1)}},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, {Chr(13, 28)}},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, {Chr(13, 28)}},
        {"Ctrl+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kCtrl, {Chr(10, 28)}},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, {Chr(8, 14)}},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, {Chr(9, 15)}},
        {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, kShift, {Ext(15)}},
        // Function keys and their Shift, Ctrl and Alt forms.
        {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, {Ext(59)}},
        {"F9", SDLK_F9, SDL_SCANCODE_F9, 0, {Ext(67)}},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, 0, {Ext(68)}},
        {"F11", SDLK_F11, SDL_SCANCODE_F11, 0, {Ext(133)}},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, {Ext(134)}},
        {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_RSHIFT, {Ext(84)}},
        {"Shift+F10", SDLK_F10, SDL_SCANCODE_F10, kShift, {Ext(93)}},
        {"Ctrl+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_RCTRL, {Ext(94)}},
        {"Ctrl+F10", SDLK_F10, SDL_SCANCODE_F10, kCtrl, {Ext(103)}},
        {"Alt+F1", SDLK_F1, SDL_SCANCODE_F1, kAlt, {Ext(104)}},
        {"Alt+F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_RALT, {Ext(113)}},
        {"Shift+F12", SDLK_F12, SDL_SCANCODE_F12, kShift, {Ext(136)}},
        {"Ctrl+F11", SDLK_F11, SDL_SCANCODE_F11, kCtrl, {Ext(137)}},
        {"Alt+F12", SDLK_F12, SDL_SCANCODE_F12, kAlt, {Ext(140)}},
        {"Alt wins over Ctrl and Shift", SDLK_F2, SDL_SCANCODE_F2, kAlt | kShift, {Ext(105)}},
        // Cursor and editing keys; Shift leaves them as they are.
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, {Ext(71)}},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, 0, {Ext(72)}},
        {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, {Ext(73)}},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, {Ext(75)}},
        {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, {Ext(77)}},
        {"End", SDLK_END, SDL_SCANCODE_END, 0, {Ext(79)}},
        {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, {Ext(80)}},
        {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, {Ext(81)}},
        {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, {Ext(82)}},
        {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, {Ext(83)}},
        {"Shift+PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kShift, {Ext(81)}},
        {"Ctrl+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, kCtrl, {Ext(115)}},
        {"Ctrl+Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kCtrl, {Ext(116)}},
        {"Ctrl+End", SDLK_END, SDL_SCANCODE_END, kCtrl, {Ext(117)}},
        {"Ctrl+PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kCtrl, {Ext(118)}},
        {"Ctrl+Home", SDLK_HOME, SDL_SCANCODE_HOME, kCtrl, {Ext(119)}},
        {"Ctrl+PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kCtrl, {Ext(132)}},
        {"Ctrl+Del", SDLK_DELETE, SDL_SCANCODE_DELETE, kCtrl, {Ext(147)}},
        {"Alt+Up", SDLK_UP, SDL_SCANCODE_UP, kAlt, {Ext(152)}},
        // The keypad is the cursor block when Num Lock is off, digits (by text) when on.
        {"keypad 3, Num Lock off", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, {Ext(81)}},
        {"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, {Ext(72)}},
        {"keypad 3, Num Lock on",
         SDLK_KP_3,
         SDL_SCANCODE_KP_3,
         KMOD_NUM,
         {},
         HostKey::kNone,
         false},
        // Printable keys: the text input gives them, so Shift, Caps Lock and the layout count.
        {"a", SDLK_a, SDL_SCANCODE_A, 0, {}, HostKey::kNone, false},
        {"Shift+a", SDLK_a, SDL_SCANCODE_A, kShift, {}, HostKey::kNone, false},
        {"Caps Lock+1", SDLK_1, SDL_SCANCODE_1, KMOD_CAPS, {}, HostKey::kNone, false},
        {"AltGr+q", SDLK_q, SDL_SCANCODE_Q, KMOD_MODE, {}, HostKey::kNone, false},
        {"Ctrl+Alt+q (AltGr)", SDLK_q, SDL_SCANCODE_Q, kCtrl | kAlt, {}, HostKey::kNone, false},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, kShift, {}, HostKey::kNone, false},
        // Alt+letter: 0 and the scan code of the key where it lies.
        {"Alt+x", SDLK_x, SDL_SCANCODE_X, kAlt, {Ext(45)}},
        {"Alt+q", SDLK_q, SDL_SCANCODE_Q, kAlt, {Ext(16)}},
        {"Alt+a on a French layout", SDLK_a, SDL_SCANCODE_Q, kAlt, {Ext(16)}},
        {"Alt+1", SDLK_1, SDL_SCANCODE_1, kAlt, {Ext(120)}},
        {"Alt+0", SDLK_0, SDL_SCANCODE_0, kAlt, {Ext(129)}},
        {"Alt+=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, kAlt, {Ext(131)}},
        // Ctrl+letter: the control character, by the layout's letter.
        {"Ctrl+c", SDLK_c, SDL_SCANCODE_C, kCtrl, {Chr(3, 46)}},
        {"Ctrl+z", SDLK_z, SDL_SCANCODE_Z, kCtrl, {Chr(26, 44)}},
        {"Ctrl+[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, kCtrl, {Chr(27, 26)}},
        {"Ctrl+1 gives nothing, not a 1", SDLK_1, SDL_SCANCODE_1, kCtrl, {}},
        // The host's own keys never reach the program.
        {"F5", SDLK_F5, SDL_SCANCODE_F5, 0, {Ext(63)}},
        {"Ctrl+F5", SDLK_F5, SDL_SCANCODE_F5, kCtrl, {}, HostKey::kScreenshot},
        {"Ctrl+Alt+F5", SDLK_F5, SDL_SCANCODE_F5, kCtrl | kAlt, {}, HostKey::kToggleCapture},
        {"Ctrl+Shift+F5", SDLK_F5, SDL_SCANCODE_F5, kCtrl | kShift, {}, HostKey::kToggleCapture},
        {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kAlt, {}, HostKey::kToggleFullscreen},
        {"Ctrl+F6", SDLK_F6, SDL_SCANCODE_F6, kCtrl, {}, HostKey::kNextPhosphor},
        {"Ctrl+F7", SDLK_F7, SDL_SCANCODE_F7, kCtrl, {}, HostKey::kNextScaling},
        {"F6", SDLK_F6, SDL_SCANCODE_F6, 0, {Ext(64)}},
        {"Shift+F7", SDLK_F7, SDL_SCANCODE_F7, kShift, {Ext(90)}},
        // The chords the window shares with the page, by the key where the letter lies.
        {"Alt+Shift+F", SDLK_f, SDL_SCANCODE_F, kAlt | kShift, {}, HostKey::kToggleFullscreen},
        {"Alt+Shift+P", SDLK_p, SDL_SCANCODE_P, kAlt | kShift, {}, HostKey::kScreenshot},
        {"Alt+Shift+G", SDLK_g, SDL_SCANCODE_G, kAlt | kShift, {}, HostKey::kToggleCapture},
        {"Alt+Shift+C", SDLK_c, SDL_SCANCODE_C, kAlt | kShift, {}, HostKey::kNextPhosphor},
        {"Alt+Shift+S", SDLK_s, SDL_SCANCODE_S, kAlt | kShift, {}, HostKey::kNextScaling},
        {"Alt+p stays the PC's", SDLK_p, SDL_SCANCODE_P, kAlt, {Ext(25)}},
        {"Alt+keypad Enter",
         SDLK_KP_ENTER,
         SDL_SCANCODE_KP_ENTER,
         KMOD_RALT,
         {},
         HostKey::kToggleFullscreen},
    };
    return cases;
}

TEST(WindowKeys, TranslateAsThePcKeyboard) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto meaning = TranslateKey(c.key, c.scancode, c.mods);
        // The sizes must match before the loop indexes both lists. A mismatch ends the whole test,
        // so later rows are not tried until it is cured.
        ASSERT_EQ(meaning.keys.size(), c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(meaning.keys[i].character, c.keys[i].character);
            EXPECT_EQ(meaning.keys[i].scan, c.keys[i].scan);
        }
        // For a row with no presses the loop above does nothing, and this check and the next carry
        // the result.
        EXPECT_EQ(meaning.host, c.host);
        EXPECT_EQ(meaning.drop_text, c.drop_text);
    }
}

// Must return void, as ASSERT_EQ leaves by a plain return. That return ends only this helper, so a
// sweep goes on to its next key after a mismatch.
void ExpectMeaning(const platform::KeyMeaning& meaning, const std::vector<KeyPress>& keys,
                   bool drop_text) {
    ASSERT_EQ(meaning.keys.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(meaning.keys[i].character, keys[i].character);
        EXPECT_EQ(meaning.keys[i].scan, keys[i].scan);
    }
    EXPECT_EQ(meaning.host, HostKey::kNone);
    EXPECT_EQ(meaning.drop_text, drop_text);
}

TEST(WindowKeys, EveryLetterAndDigitRowKeyWithAltAndCtrl) {
    for (int i = 0; i < 26; ++i) {
        const char c = static_cast<char>('a' + i);
        SCOPED_TRACE(std::string(1, c));
        // SDL numbers the letters in a row both as key codes and as scan codes, so one offset
        // gives a matching pair, as on a US layout.
        const auto key = static_cast<SDL_Keycode>(SDLK_a + i);
        const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
        const int scan = pc_keyboard::ScanOf(c);
        ExpectMeaning(TranslateKey(key, scancode, 0), {}, false);  // the text input types it
        ExpectMeaning(TranslateKey(key, scancode, kAlt), {Ext(scan)}, true);
        // The control character is the letter's place in the alphabet: a gives 1, c gives 3 and z
        // gives 26, each with the scan code of its key.
        ExpectMeaning(TranslateKey(key, scancode, kCtrl), {Chr(i + 1, scan)}, true);
    }
    // The order matters: SDL's scan codes run from 1 to 9 and then 0, so index 9 must be the 0.
    const std::string_view digits = "1234567890-=";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        SCOPED_TRACE(std::string(1, c));
        // Minus and equals do not follow 0 in SDL's numbering, so they are picked by name.
        const SDL_Scancode scancode = i < 10     ? static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i)
                                      : c == '-' ? SDL_SCANCODE_MINUS
                                                 : SDL_SCANCODE_EQUALS;
        // SDL's key code for a printable key is its character value, so the cast is enough.
        const auto key = static_cast<SDL_Keycode>(c);
        ExpectMeaning(TranslateKey(key, scancode, 0), {}, false);
        // The Alt codes of this row are a run of their own, not the keys' scan codes: the table
        // above has 120 for 1, 129 for 0 and 131 for =.
        ExpectMeaning(TranslateKey(key, scancode, kAlt), {Ext(pc_keyboard::AltCodeOfDigitRow(c))},
                      true);
    }
}

TEST(WindowKeys, EveryExtendedKeyInEachState) {
    for (const auto& k : pc_keyboard::ExtendedKeys()) {
        const std::string name(k.sdl);
        SCOPED_TRACE(name);
        // Both codes are looked up from the SDL name in the keyboard table. SDL returns its
        // unknown value for a name it does not know, and the assertions below stop the test there
        // rather than translate a key that does not exist.
        const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN);
        ASSERT_NE(key, SDLK_UNKNOWN);
        ExpectMeaning(TranslateKey(key, scancode, 0), {Ext(k.plain)}, true);
        // Shift has its own column because only some keys change with it: F1 goes from 59 to 84,
        // while PgDn stays 81.
        ExpectMeaning(TranslateKey(key, scancode, kShift), {Ext(k.shift)}, true);
        ExpectMeaning(TranslateKey(key, scancode, kAlt), {Ext(k.alt)}, true);
        // Ctrl+F5, F6 and F7 are the window's own (the table above).
        if (k.sdl != "F5" && k.sdl != "F6" && k.sdl != "F7")
            ExpectMeaning(TranslateKey(key, scancode, kCtrl), {Ext(k.ctrl)}, true);
    }
    // The keypad is the cursor block while Num Lock is off.
    const auto extended = pc_keyboard::ExtendedKeys();
    for (const auto& pad : pc_keyboard::kKeypad) {
        const std::string name(pad.sdl);
        SCOPED_TRACE(name);
        const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN);
        for (const auto& k : extended) {
            // Pairs a keypad key with the cursor key it stands for, whose codes it must then give:
            // keypad 3 is PgDn, so 81 plain.
            if (k.browser != pad.cursor) continue;
            ExpectMeaning(TranslateKey(key, scancode, 0), {Ext(k.plain)}, true);
            ExpectMeaning(TranslateKey(key, scancode, kCtrl), {Ext(k.ctrl)}, true);
            ExpectMeaning(TranslateKey(key, scancode, kAlt), {Ext(k.alt)}, true);
            // With Num Lock on the same key gives no press and lets the text through, so the digit
            // arrives once, as text.
            ExpectMeaning(TranslateKey(key, scancode, KMOD_NUM), {}, false);
        }
    }
}

}  // namespace
#endif
