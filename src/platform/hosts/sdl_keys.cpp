/*
 * Turns one SDL key press into what a PC keyboard would hand over: a character with its scan code,
 * a zero character with an extended code, or an action for the host itself. TranslateKey tries
 * host keys, function keys, cursor keys, editing keys and last the characters, and the first match
 * wins. Keys that make plain characters come back empty, because the layout's text arrives in a
 * separate text event. Nothing is kept between calls.
 */
#include "platform/hosts/sdl_keys.hpp"

#include <array>
#include <cstdint>

namespace platform {
namespace {

using Code = std::uint8_t;

// The PC's scan code of a physical key (0: none we hand over).
Code PcScan(SDL_Scancode s) {
    // Letters in the order of SDL's scancodes, A to Z.
    static constexpr std::array<Code, 26> kLetters{30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                   36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                   31, 20, 22, 47, 17, 45, 21, 44};
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return kLetters[s - SDL_SCANCODE_A];
    // SDL numbers the digit row 1 to 9 and then 0, as the PC does, so 1 gives 2 and 0 gives 2 + 9
    // = 11.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0)
        return static_cast<Code>(2 + s - SDL_SCANCODE_1);
    switch (s) {
        case SDL_SCANCODE_RETURN:
            return 28;
        case SDL_SCANCODE_ESCAPE:
            return 1;
        case SDL_SCANCODE_BACKSPACE:
            return 14;
        case SDL_SCANCODE_TAB:
            return 15;
        case SDL_SCANCODE_SPACE:
            return 57;
        case SDL_SCANCODE_MINUS:
            return 12;
        case SDL_SCANCODE_EQUALS:
            return 13;
        case SDL_SCANCODE_LEFTBRACKET:
            return 26;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 27;
        case SDL_SCANCODE_BACKSLASH:
            return 43;
        case SDL_SCANCODE_SEMICOLON:
            return 39;
        case SDL_SCANCODE_APOSTROPHE:
            return 40;
        case SDL_SCANCODE_GRAVE:
            return 41;
        case SDL_SCANCODE_COMMA:
            return 51;
        case SDL_SCANCODE_PERIOD:
            return 52;
        case SDL_SCANCODE_SLASH:
            return 53;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return 86;
        default:
            return 0;
    }
}

// A cursor or editing key: its codes plain (Shift too), with Ctrl and with Alt.
struct Extended {
    SDL_Keycode key;
    Code plain, ctrl, alt;
};
constexpr std::array kExtended{
    Extended{SDLK_HOME, 71, 119, 151},   Extended{SDLK_UP, 72, 141, 152},
    Extended{SDLK_PAGEUP, 73, 132, 153}, Extended{SDLK_LEFT, 75, 115, 155},
    Extended{SDLK_RIGHT, 77, 116, 157},  Extended{SDLK_END, 79, 117, 159},
    Extended{SDLK_DOWN, 80, 145, 160},   Extended{SDLK_PAGEDOWN, 81, 118, 161},
    Extended{SDLK_INSERT, 82, 146, 162}, Extended{SDLK_DELETE, 83, 147, 163},
};

// The keypad's keys when Num Lock is off.
SDL_Keycode KeypadAsCursor(SDL_Keycode key) {
    // The 5 is not listed, so it gives SDLK_UNKNOWN and the caller keeps the key as it was.
    switch (key) {
        case SDLK_KP_7:
            return SDLK_HOME;
        case SDLK_KP_8:
            return SDLK_UP;
        case SDLK_KP_9:
            return SDLK_PAGEUP;
        case SDLK_KP_4:
            return SDLK_LEFT;
        case SDLK_KP_6:
            return SDLK_RIGHT;
        case SDLK_KP_1:
            return SDLK_END;
        case SDLK_KP_2:
            return SDLK_DOWN;
        case SDLK_KP_3:
            return SDLK_PAGEDOWN;
        case SDLK_KP_0:
            return SDLK_INSERT;
        case SDLK_KP_PERIOD:
            return SDLK_DELETE;
        default:
            return SDLK_UNKNOWN;
    }
}

// The zero character marks a key known only by its code. The final true drops the text event that
// may follow, so one press can't count twice.
KeyMeaning Extended0(Code scan) { return {{KeyPress{0, scan}}, HostKey::kNone, true}; }
KeyMeaning Char(Code character, Code scan) {
    return {{KeyPress{character, scan}}, HostKey::kNone, true};
}

}  // namespace

KeyMeaning TranslateKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 mods) {
    const bool shift = (mods & KMOD_SHIFT) != 0;
    const bool ctrl = (mods & KMOD_CTRL) != 0;
    const bool alt = (mods & KMOD_ALT) != 0;
    // AltGr (or Ctrl+Alt, as some systems report it) picks a character of the layout: the
    // text input gives it.
    const bool alt_gr = (mods & KMOD_MODE) != 0 || (ctrl && alt);

    // X servers take Ctrl+Alt+F<n> for switching consoles, so Ctrl+Shift+F5 captures too.
    if (key == SDLK_F5 && ctrl)
        return {{}, alt || shift ? HostKey::kToggleCapture : HostKey::kScreenshot, true};
    // With Ctrl held as well, Enter is no host key and reaches the switch below as character 10.
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt && !ctrl)
        return {{}, HostKey::kToggleFullscreen, true};

    if (key >= SDLK_F1 && key <= SDLK_F10) {
        // Alt outranks Ctrl, and Ctrl outranks Shift: Shift+F3 gives 84 + 2 = 86, Ctrl+Shift+F3
        // gives 94 + 2 = 96.
        const auto n = static_cast<Code>(key - SDLK_F1);
        return Extended0(static_cast<Code>((alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + n));
    }
    // F11 and F12 stand apart because their codes don't follow F10's: plain F10 is 59 + 9 = 68,
    // plain F11 is 133.
    if (key == SDLK_F11 || key == SDLK_F12) {
        const auto n = static_cast<Code>(key - SDLK_F11);
        return Extended0(static_cast<Code>((alt ? 139 : ctrl ? 137 : shift ? 135 : 133) + n));
    }

    SDL_Keycode cursor = key;
    // With Num Lock on, or with Shift held, a keypad digit stays itself and ends as an empty
    // answer further down, so the text input brings the digit.
    if ((mods & KMOD_NUM) == 0 && !shift) {
        const SDL_Keycode k = KeypadAsCursor(key);
        if (k != SDLK_UNKNOWN) cursor = k;
    }
    for (const auto& e : kExtended)
        if (e.key == cursor) return Extended0(alt ? e.alt : ctrl ? e.ctrl : e.plain);

    switch (key) {
        case SDLK_ESCAPE:
            return Char(27, 1);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Char(ctrl ? 10 : 13, 28);
        case SDLK_BACKSPACE:
            if (alt) return Extended0(14);
            return Char(ctrl ? 127 : 8, 14);
        case SDLK_TAB:
            if (alt) return Extended0(165);
            if (ctrl) return Extended0(148);
            if (shift) return Extended0(15);
            return Char(9, 15);
        default:
            break;
    }

    // A key that makes a character: the text input brings it, unless Ctrl or Alt turn it
    // into something else.
    const bool printable = key >= 32 && (key & SDLK_SCANCODE_MASK) == 0;
    // SDL sets the SDLK_SCANCODE_MASK bit in the code of a key that has no character. Past this
    // line exactly one of Ctrl and Alt is held, since both together count as AltGr.
    if (!printable || alt_gr || (!ctrl && !alt)) return {};
    const Code scan = PcScan(scancode);
    if (alt) {
        // Alt goes by the key's position, not its character: Alt+1 gives 120 and Alt+0 gives 129,
        // with - and = carrying on at 130 and 131.
        if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
            return Extended0(static_cast<Code>(120 + scancode - SDL_SCANCODE_1));
        if (scancode == SDL_SCANCODE_MINUS) return Extended0(130);
        if (scancode == SDL_SCANCODE_EQUALS) return Extended0(131);
        if (scan == 0) return {{}, HostKey::kNone, true};
        return Extended0(scan);
    }
    // Ctrl: the control characters of the letters and of [ \ ] and -.
    if (key >= 'a' && key <= 'z') return Char(static_cast<Code>(key - 'a' + 1), scan);
    // Letters are done by now: Ctrl+C gave 'c' - 'a' + 1 = 3. A character not listed here gives no
    // key, and its text is dropped.
    switch (key) {
        case '[':
            return Char(27, scan);
        case '\\':
            return Char(28, scan);
        case ']':
            return Char(29, scan);
        case '-':
            return Char(31, scan);
        default:
            return {{}, HostKey::kNone, true};
    }
}

}  // namespace platform
