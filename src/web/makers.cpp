// The exports behind the makers' controls. The page writes a key script and
// its name into the buffers that makers_buffer gives, then asks for it to be
// parsed by the same parser as the native front ends' --keys; it reads the
// current run's key log back as text. ("Make a set" is the studio's:
// studio/studio.cpp.)
#include "web/makers.h"

#include <emscripten.h>

#include <memory>
#include <string>

namespace {

// 0: the script's text, 1: its name (both as bytes, not NUL-terminated);
// for Make a set, 0: the work folder, 1: the set's name, 2: the palette
// file's name in the work folder (empty for none).
std::vector<char> g_buffers[3];
std::vector<host::KeyEvent> g_next_script;
std::string g_error;
std::unique_ptr<host::KeyLog> g_log = std::make_unique<host::KeyLog>();

std::string buffer_text(int which) {
    return {g_buffers[which].begin(), g_buffers[which].end()};
}

} // namespace

namespace web {

std::vector<host::KeyEvent> take_next_script() {
    std::vector<host::KeyEvent> script;
    script.swap(g_next_script);
    return script;
}

host::KeyLog& new_run_log() {
    g_log = std::make_unique<host::KeyLog>();
    return *g_log;
}

const host::KeyLog& run_log() {
    return *g_log;
}

} // namespace web

extern "C" {

// Room for `size` bytes in buffer `which` (0 the script, 1 its name, 2 a
// set's palette file); null for another buffer or a negative size.
EMSCRIPTEN_KEEPALIVE char* makers_buffer(int which, int size) {
    if (which < 0 || which > 2 || size < 0) return nullptr;
    g_buffers[which].assign(static_cast<std::size_t>(size), '\0');
    return g_buffers[which].data();
}

// Parses the script in buffer 0, named by buffer 1, for the next run.
// Returns 1 when it parses; otherwise 0, and makers_error() says why as
// "FILE:LINE: reason". The next run's script is left as it was on an error.
EMSCRIPTEN_KEEPALIVE int makers_set_script() {
    const std::string text = buffer_text(0);
    try {
        g_next_script = host::parse_key_script(text, buffer_text(1));
        g_error.clear();
        return 1;
    } catch (const host::KeyScriptError& e) {
        g_error = e.what();
        return 0;
    }
}

// The last error as NUL-terminated UTF-8 bytes (empty after a success).
EMSCRIPTEN_KEEPALIVE const char* makers_error() {
    return g_error.c_str();
}

// The key log of the current run (or the last one, once it ended): the
// script --save-keys would have written so far.
EMSCRIPTEN_KEEPALIVE const char* makers_log_text() {
    return g_log->text().data();
}
EMSCRIPTEN_KEEPALIVE double makers_log_size() {
    return static_cast<double>(g_log->text().size());
}

} // extern "C"
