// The keys of a live run: the host keyboard's events and a key script's,
// merged in time order into the emulated keyboard, and optionally written
// down as a key script (--save-keys) for a replay.
//
// The keyboard takes events in non-decreasing cycles, so a script's events
// are not scheduled ahead: each is given to the keyboard when the clock has
// reached its cycle (TICK * 65536, before that tick's interrupt, as
// headless), and a live key is given at the cycle it arrives.
//
// Only events that change what is down reach the keyboard and the log (the
// keyboard ignores a second down of a held key and an up of a key that is
// up), so the log is always a valid script. An event at cycle c is logged
// at TICK = the number of ticks due before c, plus one: the program reads it
// after as many ticks as in the live run, and a replay (--headless --keys)
// delivers it in the same wait, reproducing the session at tick resolution.
#pragma once

#include "input/key_script.h"
#include "input/live_keys.h"
#include "record/output_file.h"
#include "pc/keyboard.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Writes a key script, one event a line: into a file, as NAME.partial
// (flushed line by line, so that a killed run leaves what it had) until
// finish() renames it to NAME, or kept in memory (a host without files to write,
// the browser page), where text() is the script so far.
class KeyLog {
  public:
    explicit KeyLog(std::filesystem::path target); // throws OutputError
    KeyLog();                                      // in memory
    void add(std::uint64_t tick, bool down, const pc::KeyDef& key);
    void finish(); // throws OutputError; nothing to do in memory
    const std::string& text() const { return text_; }

  private:
    void put(const std::string& line);

    std::optional<OutputFile> out_;
    std::string text_; // in memory only
};

// The tick at which a key script puts an event that reached the keyboard at
// cycle `at`.
std::uint64_t script_tick(pc::Cycles at);

// Gives the keyboard every event of a script ahead, each at its own cycle
// (TICK * 65536): a headless run, whose clock only moves when the program
// waits, so nothing joins them later.
void schedule_script(pc::Keyboard& keyboard, const std::vector<KeyEvent>& script);

class KeyFeed {
  public:
    // `script` in due order, as parse_key_script returns it.
    KeyFeed(pc::Keyboard& keyboard, std::vector<KeyEvent> script, KeyLog* log = nullptr);

    // When the next script event is due; pc::kNever once none is left.
    pc::Cycles next_script_due() const;
    // Gives the keyboard every script event due at or before `now`, each at
    // its own cycle. True when there was one.
    bool feed_script(pc::Cycles now);

    // A host key going down or up at cycle `at`. True when the keyboard
    // took it (it changed what is down).
    bool key_down(pc::Cycles at, const pc::KeyDef& key);
    bool key_up(pc::Cycles at, const pc::KeyDef& key);
    // Every key that is down goes up (the window lost the keyboard).
    void release_all(pc::Cycles at);

    bool any_down() const { return !held_.empty(); }

  private:
    bool change(pc::Cycles at, const pc::KeyDef& key, bool down);

    pc::Keyboard& keyboard_;
    std::vector<KeyEvent> script_;
    std::size_t next_ = 0;
    KeyLog* log_;
    std::vector<const pc::KeyDef*> held_; // in the order they went down
};

// The live input of a window: host keys through the key map, and gamepad
// controls through the pad table (live_keys.h), into the key feed. A PC key
// held from several places (a key and a button, two host keys mapped to
// one PC key) goes down with the first and up with the last; each change
// reaches the feed as a key of its own would (the PC key's bytes, its
// typematic repeat, a line of --save-keys). Every function returns true
// when the keyboard took a change.
class LiveKeys {
  public:
    LiveKeys(KeyFeed& feed, KeyMap map) : feed_(feed), map_(std::move(map)) {}

    // A host key going down or up.
    bool host_key(pc::Cycles at, const pc::KeyDef& key, bool down);
    // A control of gamepad `pad` (any number that names one pad while it
    // is there) pressed or let go.
    bool pad_control(pc::Cycles at, std::uint32_t pad, PadControl control, bool down);
    // The pad's left stick across, from -1 (left) to 1 (right): crossing
    // the dead zone outwards presses StickLeft or StickRight, coming back
    // inside lets it go.
    bool pad_stick(pc::Cycles at, std::uint32_t pad, double x);
    // The pad went away: whatever it held lets go.
    bool pad_gone(pc::Cycles at, std::uint32_t pad);
    // Every key goes up (the window lost the keyboard); controls held now
    // count again only once pressed again.
    bool release_all(pc::Cycles at);

  private:
    bool press(pc::Cycles at, const pc::KeyDef* key, std::uint32_t source, bool down);

    KeyFeed& feed_;
    const KeyMap map_;
    HeldKeys held_;
    std::vector<std::pair<std::uint32_t, int>> sticks_; // pads with the stick out: -1 left, 1 right
};

} // namespace host
