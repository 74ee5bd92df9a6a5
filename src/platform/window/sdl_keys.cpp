#include "platform/window/sdl_keys.hpp"

#include <cstdint>

namespace platform {

KeyMeaning TranslateKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 mods) {
    // SDL's scan codes are the USB usage ids; its key codes of keys without a character are
    // the usage id with a flag, but for the few that have an ASCII control code.
    HostPress press;
    press.physical = static_cast<std::uint16_t>(scancode);
    press.mods = {(mods & KMOD_SHIFT) != 0, (mods & KMOD_CTRL) != 0, (mods & KMOD_ALT) != 0,
                  (mods & KMOD_MODE) != 0, (mods & KMOD_NUM) != 0};
    switch (key) {
        case SDLK_ESCAPE:
            press.named = SDL_SCANCODE_ESCAPE;
            break;
        case SDLK_RETURN:
            press.named = SDL_SCANCODE_RETURN;
            break;
        case SDLK_BACKSPACE:
            press.named = SDL_SCANCODE_BACKSPACE;
            break;
        case SDLK_TAB:
            press.named = SDL_SCANCODE_TAB;
            break;
        case SDLK_DELETE:
            press.named = SDL_SCANCODE_DELETE;
            break;
        default:
            if ((key & SDLK_SCANCODE_MASK) != 0)
                press.named = static_cast<std::uint16_t>(key & ~SDLK_SCANCODE_MASK);
            else if (key >= 32)
                press.character = static_cast<char32_t>(key);
            break;
    }
    const PcKey pc = ToPcKey(press);
    switch (pc.use) {
        case KeyUse::kKey:
            return {{pc.key}, HostKey::kNone, true};
        case KeyUse::kTaken:
            return {{}, HostKey::kNone, true};
        case KeyUse::kHost:
            return {{}, pc.host, true};
        case KeyUse::kTyped:  // the text input brings it
        case KeyUse::kNotOurs:
            break;
    }
    return {};
}

}  // namespace platform
