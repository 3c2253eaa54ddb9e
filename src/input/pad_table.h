// The gamepad's controls and the PC key each plays: the one table that the
// live keys, every front end's pad code (the window module's controls are
// numbered in this order, window/module.h) and the help texts go by.
//
//   d-pad left, stick left     keypad 4 (walk)
//   d-pad right, stick right   keypad 6 (push)
//   d-pad up, east button      keypad 7 (jump)
//   south button               keypad 5 (punch)
//   Start, Back (Select)       Escape
//   d-pad down, west, north    nothing
//
// A front end holds only its own codes for these controls: SDL's game
// controller buttons, the browser's standard mapping, a RetroPad's buttons.
#pragma once

#include "pc/keytable.h"

#include <cstddef>

namespace input {

// A gamepad's controls, as SDL's game controller and the browser's standard
// mapping both name them.
enum class PadControl {
    DpadLeft,
    DpadRight,
    DpadUp,
    DpadDown,
    South,
    East,
    West,
    North,
    Start,
    Back,
    StickLeft,
    StickRight
};

struct PadControlDef {
    PadControl control;
    const char* name; // as the help texts say it
    const char* key;  // the PC key's script name; nullptr: plays none
};

// Every control, in PadControl's order.
extern const PadControlDef kPadControls[];
extern const std::size_t kPadControlCount;

// The PC key a control plays, nullptr when it plays none.
const pc::KeyDef* pad_key(PadControl c);

} // namespace input
