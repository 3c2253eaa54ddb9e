// Live input, shared by every front end with a user at it (the window, the
// browser page): which PC key a host key or a gamepad control plays, and
// when a PC key held from several places goes up.
//
// Keyboards without a numeric keypad: the key map lets a host key play a PC
// key. By default the grey Up arrow plays keypad 7 (jump) and the grey Down
// arrow keypad 5 (punch), keys the program itself never reads, so that
// every act has a key a laptop has. The map applies to live keys only,
// never to a key script; the emulated keyboard sees the PC key's bytes and
// a saved session names the PC key, so a replay is the same.
//
// Gamepads: d-pad and left stick left/right play keypad 4/6, the south
// button keypad 5, the east button or d-pad up keypad 7, Start or Back
// Escape.
#pragma once

#include "pc/keytable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class KeyMap {
  public:
    // The default map: up = kp7, down = kp5.
    KeyMap();

    // Adds "HOST=PC" (names from the key table), replacing an earlier pair
    // for the same host key; "none" empties the map (the default off).
    // Returns what is wrong with `mapping`, or nothing.
    std::optional<std::string> add(std::string_view mapping);

    // The PC key that a host key plays.
    const pc::KeyDef& apply(const pc::KeyDef& host) const;

    const std::vector<std::pair<const pc::KeyDef*, const pc::KeyDef*>>& pairs() const {
        return pairs_;
    }

  private:
    std::vector<std::pair<const pc::KeyDef*, const pc::KeyDef*>> pairs_;
};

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

// The PC key a control plays, nullptr when it plays none.
const pc::KeyDef* pad_key(PadControl c);

// The left stick's dead zone, as a fraction of full deflection: crossing it
// outwards presses the stick's key, coming back inside releases it.
constexpr double kStickDeadZone = 0.5;

// PC keys held from several places at once (a key and a button, two host
// keys mapped to one PC key): a key goes down when its first source
// presses it and up only when its last source lets go. A source is any
// number the front end chooses for one key or control of one device.
class HeldKeys {
  public:
    // True when this makes the PC key go down.
    bool press(const pc::KeyDef& key, std::uint32_t source);
    // True when this makes the PC key go up.
    bool release(const pc::KeyDef& key, std::uint32_t source);
    // Forgets every source (every key went up).
    void clear() { held_.clear(); }

  private:
    struct Held {
        const pc::KeyDef* key;
        std::vector<std::uint32_t> sources;
    };
    std::vector<Held> held_;
};

} // namespace host
