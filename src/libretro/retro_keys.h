// What a libretro front end's input plays, read once at the start of each
// run: the RetroPad's buttons as the gamepad controls of the live keys'
// pad table (input/live_keys.h), and the keyboard's keys (RETROK_ codes)
// as the keys of the PC keyboard (pc/keytable.h), the same PC keys the
// window's keyboard plays.
#pragma once

#include "input/live_keys.h"
#include "pc/keytable.h"

#include <cstddef>
#include <span>

namespace libretro {

// A RetroPad button (RETRO_DEVICE_ID_JOYPAD_*) and the pad control it is.
struct PadButton {
    unsigned id;
    host::PadControl control;
    const char* what; // for the front end's input descriptors
};

// D-pad left and right, d-pad up, A (east), B (south), Start, Select.
std::span<const PadButton> pad_buttons();

// A keyboard key (RETROK_*) and the PC key it plays.
struct KeyboardKey {
    unsigned code;
    const pc::KeyDef* key;
};

// Every key of the PC keyboard that a libretro keyboard has.
std::span<const KeyboardKey> keyboard_keys();

} // namespace libretro
