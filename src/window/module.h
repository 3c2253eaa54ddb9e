// The window front end lives in a module of its own, i3demo-window.so,
// which alone links SDL2 (and through it Xlib, Wayland, the sound servers):
// a headless run maps none of them, and starts as fast as a small program
// does. The module is opened with dlopen when a window is to open, and stays
// open to the end of the process (its code runs until exit, and SDL's
// threads and atexit handlers may still point into it).
//
// Where it is: libexec/i3demo/i3demo-window.so beside the bin/ that holds the
// executable (found through /proc/self/exe), in a build tree and in an
// installed or unpacked tree alike; no path is compiled in.
//
// The module takes the executable's own code (the machine, the key feed,
// the PNG writer) from the executable, which exports its symbols for it.
#pragma once

#include "headless/options.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace pc {
class Machine;
}

namespace host {

class KeyFeed;

// No window can be opened (no module, no display, or SDL failed): one line
// saying why.
struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the command asks of its window.
class WindowFrontEnd {
  public:
    virtual ~WindowFrontEnd() = default;

    // From now on `m` runs in real time in this window, its keys from
    // `keys` (and the host's keyboard and gamepads); the clock starts at
    // cycle 0 here.
    virtual void attach(pc::Machine& m, KeyFeed& keys) = 0;
    // After the run: shows what the screen holds at the end (black in text
    // mode).
    virtual void show_final() = 0;
    // Shows `text` in a message box titled "i3demo: start-up failure" and
    // returns when the user has closed it. False (and SDL's reason in
    // `why`) when no box could be shown.
    virtual bool show_failure(const std::string& text, std::string& why) = 0;
};

// Opens the module (the first time) and a window in it. Throws
// WindowUnavailable.
std::unique_ptr<WindowFrontEnd> open_window(const Options& opts);

// The module's one entry point, by this name. Returns the window, or
// nullptr with the reason in `why`. `interface_version` and `options_size`
// are the executable's kWindowInterface and sizeof(Options): a module of
// another build says so instead of running.
constexpr const char* kWindowEntry = "i3demo_window_open";
constexpr int kWindowInterface = 1;
using WindowEntry = WindowFrontEnd* (*)(int interface_version, std::size_t options_size,
                                        const Options& opts, std::string& why);

} // namespace host
