// The keys of a live run: the host keyboard's events and a key script's,
// merged in time order into the emulated keyboard, and optionally written
// down as a key script (--save-keys) for a replay.
//
// The keyboard takes events in non-decreasing cycles, so a script's events
// are not scheduled ahead: each is given to the keyboard when the clock has
// reached its cycle (TICK * 65536, before that tick's interrupt, as
// headless), and a live key at the cycle its caller names (LiveKeys, in
// live_keys.h: the next tick boundary).
//
// Only events that change what is down reach the keyboard and the log (the
// keyboard ignores a second down of a held key and an up of a key that is
// up), so the log is always a valid script. An event at cycle c is logged
// at TICK = the number of ticks due before c, plus one: the program reads it
// after as many ticks as in the live run, and a replay (--headless --keys)
// delivers it in the same wait, reproducing the session at tick resolution.
#pragma once

#include "input/key_script.h"
#include "pc/keyboard.h"
#include "record/output_file.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace input {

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

    std::optional<record::OutputFile> out_;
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

    // The script's events not given to the keyboard yet, in due order.
    std::vector<KeyEvent> script_left() const;
    // Drops them: from now on only live keys come (a new branch of a run
    // replayed up to a moment).
    void drop_script() { next_ = script_.size(); }
    // A run replayed up to a moment: the first live change the keyboard
    // takes (key_down, key_up, release_all) drops what is left of the
    // script, the events at its own cycle too, and calls `f` before it
    // goes in, once.
    void branch_on_live(std::function<void()> f) { on_branch_ = std::move(f); }

  private:
    bool change(pc::Cycles at, const pc::KeyDef& key, bool down);

    pc::Keyboard& keyboard_;
    std::vector<KeyEvent> script_;
    std::size_t next_ = 0;
    KeyLog* log_;
    std::vector<const pc::KeyDef*> held_; // in the order they went down
    std::function<void()> on_branch_;
    void branch_if(bool takes);
    bool holds(const pc::KeyDef& key) const;
};

} // namespace input
