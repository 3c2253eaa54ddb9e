// The studio: what only makers use, in a module of its own that the page
// loads into a Worker (page/studio-worker.js) the first time "Make a set"
// is asked for, so that a visitor who only plays never downloads it. It
// builds a set with game15 build-set's own code (the content library), on
// a file system that holds the maker's files and nothing else.
//
// The worker writes the set's files under /NAME, names the set in the
// buffer studio_buffer gives, and calls studio_build_set(); the messages
// are studio_text(), as `game15 build-set NAME NAME-data --force` run in
// "/" prints them.
#include "errors.h"
#include "io.h"
#include "set/set_folder.h"

#include "record/printable.h"

#include <emscripten.h>

#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<char> g_name, g_palette;
std::string g_text; // what build-set said: standard output, then standard error

// Every line made fit for the page's log as game15 makes its messages fit
// for a terminal (control bytes and bytes that are not UTF-8 as \xHH).
std::string printable_lines(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        out += host::printable(std::string_view(text).substr(at, stop - at));
        if (end == std::string::npos) break;
        out += '\n';
        at = end + 1;
    }
    return out;
}

EM_JS(void, tell_read, (const char* path), {
    if (Module.onStudioRead) Module.onStudioRead(UTF8ToString(path));
});

} // namespace

extern "C" {

// Room for the set's name, `size` bytes (not NUL-terminated); null for a
// negative size.
EMSCRIPTEN_KEEPALIVE char* studio_buffer(int size) {
    if (size < 0) return nullptr;
    g_name.assign(static_cast<std::size_t>(size), '\0');
    return g_name.data();
}

// Room for the palette file's name (in "/"), `size` bytes; 0 for none.
EMSCRIPTEN_KEEPALIVE char* studio_palette_buffer(int size) {
    if (size < 0) return nullptr;
    g_palette.assign(static_cast<std::size_t>(size), '\0');
    return g_palette.data();
}

// Builds the set in /NAME into /NAME-data, NAME being the buffer's, as
// game15 build-set NAME NAME-data --force [--palette FILE] in "/" does
// (FILE: the palette buffer's, when not empty): the same code, the same
// messages; only the advice on palettes names the page's Palette and No
// palette instead of the option. Only files inside /NAME (and the palette
// file) are read: any other path a manifest names is refused in one line.
// Returns game15's exit status (0 built, 1 a bad input, 2 a bad call).
EMSCRIPTEN_KEEPALIVE int studio_build_set() {
    const std::string name(g_name.begin(), g_name.end());
    const std::string palette(g_palette.begin(), g_palette.end());
    std::istringstream in;
    std::ostringstream out, err;
    tools::Streams io{in, out, err};
    int status = tools::kStatusOk;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        err << "game15: a set's folder is one name\n";
        status = tools::kStatusUsage;
    } else if (!palette.empty() && (palette.find('/') != std::string::npos || palette == name)) {
        err << "game15: a palette's file is one name beside the set\n";
        status = tools::kStatusUsage;
    } else {
        try {
            tools::InputWatch watch(
                "/" + name, "is not among the files of the folder given (the page reads no other)",
                [](const std::string& path) { tell_read(path.c_str()); });
            tools::BuildSetOptions o;
            o.source = name;
            o.output = name + "-data";
            o.force = true;
            if (!palette.empty()) {
                watch.also_admit("/" + palette);
                o.palette = palette;
            }
            o.palette_advice = {"choose, with Palette beside Make a set, a PCX or an indexed PNG",
                                "take it away with No palette"};
            tools::build_set(o, io);
        } catch (const tools::InputError& e) {
            err << host::printable(e.what()) << '\n';
            status = tools::kStatusBadInput;
        } catch (const tools::UsageError& e) {
            err << "game15 build-set: " << host::printable(e.what()) << '\n';
            status = tools::kStatusUsage;
        } catch (const std::bad_alloc&) {
            err << "game15: out of memory\n";
            status = tools::kStatusBadInput;
        } catch (const std::exception& e) {
            err << "game15 build-set: " << host::printable(e.what()) << '\n';
            status = tools::kStatusBadInput;
        }
    }
    g_text = printable_lines(out.str() + err.str());
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* studio_text() {
    return g_text.data();
}
EMSCRIPTEN_KEEPALIVE double studio_text_size() {
    return static_cast<double>(g_text.size());
}

} // extern "C"
