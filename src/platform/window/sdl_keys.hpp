#pragma once
// What a key press on the window's keyboard means: keys for the program as the PC keyboard
// gives them, or a key of the host itself. Printable characters are not made here: they come
// from the window's text input, so they follow the user's layout, Shift and Caps Lock.
#include <SDL_keyboard.h>

#include <vector>

#include "platform/keys/pc_keys.hpp"
#include "platform/pc/host.hpp"

namespace platform {

struct KeyMeaning {
    std::vector<KeyPress> keys;
    HostKey host = HostKey::kNone;
    // The text input this press may also make must be dropped: the press already gave its
    // keys (Alt+letter, Ctrl+letter) or belongs to the host.
    bool drop_text = false;
};

// `key` is the layout's key, `scancode` the physical key, `mods` the modifiers held.
KeyMeaning TranslateKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 mods);

}  // namespace platform
