// The i3demo command line. Every option is described once, in the table
// in options.cpp, which also prints --help.
#pragma once

#include "record/capture.h"
#include "window/window_options.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace command {

// A recording asked for: its option ("--record"), its file, and the format
// that writes it (an output of record/capture.h).
using OutputMaker = std::unique_ptr<record::CaptureOutput> (*)(const std::filesystem::path&);
struct OutputChoice {
    std::string option;
    std::filesystem::path file;
    OutputMaker make = nullptr;
};

// Every option of the command; the window's own are WindowOptions'.
struct Options : window::WindowOptions {
    std::optional<std::filesystem::path> dir;
    bool headless = false;
    bool window = false;
    std::optional<std::string> keys; // a key script, "-" for standard input
    // The recordings (--trace, --record, --screenshot), in the order the
    // option table has them.
    std::vector<OutputChoice> outputs;
    std::optional<std::filesystem::path> save_keys;
    std::optional<std::uint64_t> max_ticks;
    bool no_xms = false;
    std::optional<std::uint32_t> xms_kb;
    bool gui_errors = false; // a start-up failure in a message box too
    // Settings
    std::optional<std::filesystem::path> config; // another settings file
    bool no_config = false;

    bool help = false;
    bool version = false;

    // The file of the recording `option` asks for, if it was given.
    std::optional<std::filesystem::path> output(std::string_view option) const {
        for (const OutputChoice& c : outputs)
            if (c.option == option) return c.file;
        return std::nullopt;
    }
};

// A usage error: one line for standard error, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parse_options(int argc, char** argv);
std::string help_text();
std::string version_text();

// The settings file's way in: `option` ("--scale") with `value` (empty for
// a flag), checked as on the command line. Throws UsageError.
void apply_option(Options& o, std::string_view option, std::string_view value);

// The window's options given on the command line, which a headless run
// does not use ("--scale", "--integer", ...).
std::vector<std::string> window_options_given(const Options& o);

} // namespace command
