#include "platform/sdl_keys.h"

#include "platform/keyboard.h"

namespace platform {

namespace {

NamedKey namedKeyOf(SDL_Keycode sym, bool numLock) {
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return NamedKey::enter;
    case SDLK_ESCAPE: return NamedKey::escape;
    case SDLK_TAB: return NamedKey::tab;
    case SDLK_BACKSPACE: return NamedKey::backspace;
    case SDLK_UP: return NamedKey::up;
    case SDLK_DOWN: return NamedKey::down;
    case SDLK_LEFT: return NamedKey::left;
    case SDLK_RIGHT: return NamedKey::right;
    case SDLK_HOME: return NamedKey::home;
    case SDLK_END: return NamedKey::end;
    case SDLK_PAGEUP: return NamedKey::pageUp;
    case SDLK_PAGEDOWN: return NamedKey::pageDown;
    case SDLK_INSERT: return NamedKey::insert;
    case SDLK_DELETE: return NamedKey::del;
    case SDLK_F1: return NamedKey::f1;
    case SDLK_F2: return NamedKey::f2;
    case SDLK_F3: return NamedKey::f3;
    case SDLK_F4: return NamedKey::f4;
    case SDLK_F5: return NamedKey::f5;
    case SDLK_F6: return NamedKey::f6;
    case SDLK_F7: return NamedKey::f7;
    case SDLK_F8: return NamedKey::f8;
    case SDLK_F9: return NamedKey::f9;
    case SDLK_F10: return NamedKey::f10;
    case SDLK_F11: return NamedKey::f11;
    case SDLK_F12: return NamedKey::f12;
    default: break;
  }
  if (numLock) return NamedKey::none;  // the keypad types digits as text
  switch (sym) {
    case SDLK_KP_8: return NamedKey::up;
    case SDLK_KP_2: return NamedKey::down;
    case SDLK_KP_4: return NamedKey::left;
    case SDLK_KP_6: return NamedKey::right;
    case SDLK_KP_7: return NamedKey::home;
    case SDLK_KP_1: return NamedKey::end;
    case SDLK_KP_9: return NamedKey::pageUp;
    case SDLK_KP_3: return NamedKey::pageDown;
    case SDLK_KP_0: return NamedKey::insert;
    case SDLK_KP_PERIOD: return NamedKey::del;
    default: return NamedKey::none;
  }
}

}  // namespace

uint16_t biosCodeOfSdlKey(const SDL_Keysym& keysym, bool& swallowText) {
  swallowText = false;
  KeyModifiers mods;
  mods.shift = keysym.mod & KMOD_SHIFT;
  mods.ctrl = keysym.mod & KMOD_CTRL;
  mods.alt = keysym.mod & KMOD_LALT;
  NamedKey named = namedKeyOf(keysym.sym, keysym.mod & KMOD_NUM);
  if (named != NamedKey::none) {
    swallowText = true;  // Enter or Tab may come as text as well
    return biosCodeOf(named, mods);
  }
  if (!mods.ctrl && !mods.alt) return 0;
  // With Ctrl or Alt the layout's character of the key picks the code (SDL key codes follow the
  // layout), so the key labelled Z gives Alt-Z on every layout.
  SDL_Keycode sym = keysym.sym;
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_0)
    sym = sym == SDLK_KP_0 ? '0' : SDL_Keycode('1' + (sym - SDLK_KP_1));
  if (sym < 32 || sym >= 127) {
    // Letters outside ASCII (a layout's umlauts) have no Alt or Ctrl code.
    return 0;
  }
  uint16_t code = biosCodeOfCharacter(uint32_t(sym), mods);
  if (code) swallowText = true;
  return code;
}

uint16_t biosCodeOfText(uint32_t unicode) { return biosCodeOfCharacter(unicode, KeyModifiers()); }

}  // namespace platform
