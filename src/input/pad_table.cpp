/*
 * Holds the table from gamepad controls to PC key names and looks a control up in it by position,
 * resolving the name through the key table on each call.
 */
#include "input/pad_table.h"

namespace input {

const PadControlDef kPadControls[] = {
    {PadControl::DpadLeft, "d-pad left", "kp4"},
    {PadControl::DpadRight, "d-pad right", "kp6"},
    {PadControl::DpadUp, "d-pad up", "kp7"},
    {PadControl::DpadDown, "d-pad down", nullptr},
    {PadControl::South, "south button", "kp5"},
    {PadControl::East, "east button", "kp7"},
    {PadControl::West, "west button", nullptr},
    {PadControl::North, "north button", nullptr},
    {PadControl::Start, "Start", "esc"},
    {PadControl::Back, "Back", "esc"},
    {PadControl::StickLeft, "left stick left", "kp4"},
    {PadControl::StickRight, "left stick right", "kp6"},
};
const std::size_t kPadControlCount = sizeof kPadControls / sizeof kPadControls[0];

const pc::KeyDef* pad_key(PadControl c) {
    // The enumerator is the row number: South is 4, and row 4 names kp5. Rows must therefore keep
    // PadControl's order. A value past the table plays nothing, as does a row without a key.
    const auto i = static_cast<std::size_t>(c);
    if (i >= kPadControlCount || !kPadControls[i].key) return nullptr;
    return pc::key_by_name(kPadControls[i].key);
}

} // namespace input
