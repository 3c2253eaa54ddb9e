// The exports behind the makers' controls. The page writes a key script and
// its name into the buffers that makers_buffer gives, then asks for it to be
// parsed by the same parser as the native front ends' --keys; it reads the
// current run's key log back as text. "Make a set" writes a folder of
// pictures and manifests into the module's file system and has it built by
// game15 build-set's own code.
#include "web/makers.h"

#include "set/set_folder.h"
#include "errors.h"

#include <emscripten.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

// 0: the script's text, 1: its name (both as bytes, not NUL-terminated).
std::vector<char> g_buffers[2];
std::vector<host::KeyEvent> g_next_script;
std::string g_error;
std::unique_ptr<host::KeyLog> g_log = std::make_unique<host::KeyLog>();
std::string g_build_text; // what build-set said: standard output, then standard error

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

// Room for `size` bytes in buffer `which` (0 the script, 1 its name); null
// for another buffer or a negative size.
EMSCRIPTEN_KEEPALIVE char* makers_buffer(int which, int size) {
    if (which < 0 || which > 1 || size < 0) return nullptr;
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

// Builds the set in folder buffer 1 (a name, no "/") of the module's folder
// buffer 0 into the folder NAME-data beside it, as `game15 build-set NAME
// NAME-data --force` run in that folder does: the same code, the same
// messages, which makers_build_text() gives. Returns game15's exit status
// (0 built, 1 a bad input, 2 a bad call). The build reads and writes files
// only: none of the game library's state, so the run going on is not
// touched.
EMSCRIPTEN_KEEPALIVE int makers_build_set() {
    namespace fs = std::filesystem;
    const std::string folder = buffer_text(0), name = buffer_text(1);
    std::istringstream in;
    std::ostringstream out, err;
    tools::Streams io{in, out, err};
    int status = tools::kStatusOk;
    std::error_code ec;
    const fs::path was = fs::current_path(ec);
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        err << "game15: a set's folder is one name\n";
        status = tools::kStatusUsage;
    } else if (fs::current_path(folder, ec); ec) {
        err << folder << ": " << ec.message() << '\n';
        status = tools::kStatusUsage;
    } else {
        try {
            tools::BuildSetOptions o;
            o.source = name;
            o.output = name + "-data";
            o.force = true;
            tools::build_set(o, io);
        } catch (const tools::InputError& e) {
            err << e.what() << '\n';
            status = tools::kStatusBadInput;
        } catch (const tools::UsageError& e) {
            err << "game15: " << e.what() << '\n';
            status = tools::kStatusUsage;
        } catch (const std::bad_alloc&) {
            err << "game15: out of memory\n";
            status = tools::kStatusBadInput;
        }
        fs::current_path(was, ec);
    }
    g_build_text = out.str() + err.str();
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* makers_build_text() {
    return g_build_text.data();
}
EMSCRIPTEN_KEEPALIVE double makers_build_size() {
    return static_cast<double>(g_build_text.size());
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
