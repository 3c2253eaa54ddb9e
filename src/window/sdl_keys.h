// The window's key table: SDL2 scancodes (the USB HID usages, as
// SDL_Scancode numbers them) to the keys of the PC keyboard (pc/keytable.h).
// Every named PC key has one scancode; besides them, NONUSHASH (50) is the
// backslash key (make 2B) and NONUSBACKSLASH (100) the ISO key left of Z
// (make 56, raw key sc:56).
#pragma once

#include "pc/keytable.h"

namespace window {

// The PC key for an SDL2 scancode, nullptr when the keyboard has none.
const pc::KeyDef* key_by_sdl(int scancode);
// The scancode of a named PC key (0, SDL_SCANCODE_UNKNOWN, for a raw key).
int sdl_scancode(const pc::KeyDef& key);

} // namespace window
