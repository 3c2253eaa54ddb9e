// Reading a key script from a file or standard input ("-"), bounded: a
// script holds at most kMaxKeyScriptBytes (far more than any session: a
// line of --save-keys is about 15 bytes), checked while it is read, so that
// /dev/zero or an endless pipe is refused at once instead of filling memory.
#pragma once

#include "input/key_script.h"

#include <cstddef>
#include <string>
#include <vector>

namespace input {

constexpr std::size_t kMaxKeyScriptBytes = std::size_t{16} << 20;

// A key script that cannot be had at all (a folder, an unreadable standard
// input, one too large): "--keys: cannot read 'NAME': REASON" and the like.
struct KeyScriptUnreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of the script `name` ("-": standard input). Throws
// KeyScriptUnreadable.
std::string read_key_script_text(const std::string& name);

// Read and parsed. Throws KeyScriptUnreadable or KeyScriptError.
std::vector<KeyEvent> read_key_script_file(const std::string& name);

} // namespace input
