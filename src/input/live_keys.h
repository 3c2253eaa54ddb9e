// Live input, the one path every front end with a user at it (the window,
// the browser page) shares: which PC key a host key, an on-screen key or a
// gamepad control plays, when a PC key held from several places goes up,
// and when a change reaches the emulated keyboard.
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
// Escape. Each front end turns its own pad events (SDL's, the browser's
// standard mapping) into these controls; the stick's raw position comes
// here, and its dead zone is applied here.
#pragma once

#include "input/key_feed.h"
#include "input/pad_table.h"
#include "pc/keytable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace input {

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

// The live input of a front end: host keys through the key map, on-screen
// keys as the PC keys they name, gamepad controls through the pad table,
// into the key feed. A PC key held from several places (a key and a
// button, two host keys mapped to one PC key) goes down with the first and
// up with the last; each change reaches the feed as a key of its own would
// (the PC key's bytes, its typematic repeat, a line of --save-keys).
//
// When a change reaches the keyboard: one handed over while k timer ticks
// have been delivered is given at cycle (k + 1) * 65536, just before tick
// k + 1's interrupt, where a key script's line "k+1 down KEY" puts it. The
// program reads the keys once a tick, after the tick, so it sees the change
// on the same pass as if it had come at once, and a session saved by the
// key log replays headless to the frames it showed.
//
// Short presses: an on-screen key or a gamepad control (a button, the
// d-pad, the stick) let go before the tick its press was given at has come
// would go down and up at one cycle, unseen by the program. Its release is
// held back to the next tick boundary instead: the key is down for one
// whole tick, and the key log records the ticks it was really given. A
// host keyboard key keeps the plain rule: a tap shorter than a tick can
// pass unseen, as on the PC.
//
// Every function that hands over a change returns true when the keyboard
// took a change at once (held-back releases are given by feed()).
class LiveKeys {
  public:
    // The timer ticks delivered so far (pc::Timer::ticks of the machine).
    using TickCount = std::function<std::uint64_t()>;

    LiveKeys(KeyFeed& feed, KeyMap map, TickCount ticks);

    // A host key going down or up.
    bool host_key(const pc::KeyDef& key, bool down);
    // An on-screen key playing `key` pressed or let go.
    bool screen_key(const pc::KeyDef& key, bool down);
    // A control of gamepad `pad` (any number that names one pad while it
    // is there) pressed or let go.
    bool pad_control(std::uint32_t pad, PadControl control, bool down);
    // The pad's left stick across, as the host reports it, from -1 (left)
    // to 1 (right): crossing the dead zone outwards presses StickLeft or
    // StickRight, coming back inside lets it go.
    bool pad_stick(std::uint32_t pad, double x);
    // The pad went away: whatever it held lets go.
    bool pad_gone(std::uint32_t pad);
    // Every key goes up (the front end lost the keyboard); controls held
    // now count again only once pressed again.
    bool release_all();

    // When the next event that waits for its time is due (a key script's,
    // a held-back release); pc::kNever when none is left.
    pc::Cycles next_due() const;
    // Gives the keyboard every waiting event due at or before `now`, each
    // at its own cycle, in time order. True when there was one.
    bool feed(pc::Cycles now);

    // True when the keyboard took a change since the last call: the
    // machine has something new to look at.
    bool take_news() { return std::exchange(news_, false); }

  private:
    // A press from a short-press source: the cycle it was given at.
    struct Pressed {
        std::uint32_t source;
        pc::Cycles at;
    };
    // A release held back to `at`.
    struct HeldBack {
        const pc::KeyDef* key;
        std::uint32_t source;
        pc::Cycles at;
    };

    pc::Cycles live_cycle() const;
    bool change(const pc::KeyDef* key, std::uint32_t source, bool down, bool short_press);
    bool let_go(const pc::KeyDef& key, std::uint32_t source, pc::Cycles at);
    // Gives the held-back releases due at or before `at`, and the script's
    // events due before each, in time order.
    bool release_due(pc::Cycles at);
    bool took(bool t) {
        news_ |= t;
        return t;
    }

    KeyFeed& feed_;
    const KeyMap map_;
    TickCount ticks_;
    HeldKeys held_;
    std::vector<std::pair<std::uint32_t, int>> sticks_; // pads with the stick out: -1 left, 1 right
    std::vector<Pressed> pressed_;                      // short-press sources held
    std::vector<HeldBack> held_back_;                   // in due order
    bool news_ = false;
};

} // namespace input
