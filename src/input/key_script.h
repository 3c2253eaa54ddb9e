// Key scripts: the keys of a run, one event per line.
//
//   TICK ACTION KEY      # a comment
//
// TICK is 0 to 4294967295; ACTION is down, up or tap (down at TICK, up at
// TICK + 1); KEY is a name from the key table or sc:HH / sc:E0HH for a raw
// make code. An event is due at cycle TICK * 65536, before that tick's
// timer interrupt; events of one tick keep the order of their lines (a
// tap's up belongs to the tap's line), and lines need not be sorted. A
// down of a key already down, or an up of a key not down, is an error.
#pragma once

#include "pc/keytable.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace input {

struct KeyEvent {
    std::uint64_t tick;
    bool down;
    const pc::KeyDef* key;
    std::size_t line; // where it came from, for messages
};

// A script error, already formatted as "FILE:LINE: reason".
struct KeyScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses a script (the whole text, lines ending in LF or CR LF) and returns
// its events in the order they are due. `file_name` names it in messages.
std::vector<KeyEvent> parse_key_script(std::string_view script, const std::string& file_name);

// True when two definitions name the same physical key (the same make
// bytes).
bool same_key(const pc::KeyDef& a, const pc::KeyDef& b);

} // namespace input
