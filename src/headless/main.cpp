// i3demo: the machine the demo runs on. It reads the command line (the
// program itself reads none), builds the emulated PC, runs the demo and
// reports its exit status. Standard output carries only the program's
// console output (and --help / --version); everything the command itself
// says goes to standard error.
#include "headless/data_dir.h"
#include "headless/failure.h"
#include "headless/options.h"
#include "headless/settings.h"
#include "input/key_feed.h"
#include "input/key_script.h"
#include "pc/machine.h"
#include "record/frame.h"
#include "record/gif_recorder.h"
#include "record/output_file.h"
#include "record/png_writer.h"
#include "record/trace.h"
#include "run/runner.h"
#include "window/module.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

constexpr int kUsage = 2;

// Whether the program's console text, on a terminal that standard error
// shares, ends in the middle of a line (" ACT file error !!! "): then a
// line of standard error starts on a line of its own. Standard output
// stays byte for byte what the program wrote.
bool g_console_line_open = false;

void start_line() {
    if (!g_console_line_open) return;
    g_console_line_open = false;
    if (::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO)) std::fputc('\n', stderr);
}

void say(const std::string& line) {
    start_line();
    std::fprintf(stderr, "i3demo: %s\n", line.c_str());
}

// "--a", "--a and --b", "--a, --b and --c".
std::string listed(const std::vector<std::string>& names) {
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i)
        s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return s;
}

std::vector<host::KeyEvent> read_key_script(const std::string& name) {
    std::string text;
    if (name == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) throw host::KeyScriptError("-: could not be read");
    } else {
        std::ifstream in(name, std::ios::binary);
        if (!in) throw host::UsageError("--keys: cannot read '" + name + "'");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) throw host::KeyScriptError(name + ": could not be read");
    }
    return host::parse_key_script(text, name);
}

// The window, unless the run is headless: without a display, or without
// the window module or SDL2 (or in a build without SDL), the run goes on
// headless, or fails when --window insists.
// What it has to say waits in `notes` until every check has passed, so that
// a usage error stays one line.
std::unique_ptr<host::WindowFrontEnd> open_window(const host::Options& opts,
                                                  std::vector<std::string>& notes) {
    if (opts.headless) return nullptr;
#ifdef I3_HAVE_WINDOW
    try {
        return host::open_window(opts);
    } catch (const host::WindowUnavailable& e) {
        if (opts.window)
            throw host::UsageError(std::string("--window: cannot open a window: ") + e.what());
        if (opts.save_keys)
            throw host::UsageError(std::string("--save-keys: cannot open a window (") + e.what() +
                                   "), and only a run in a window has live keys to save");
        notes.push_back(std::string("cannot open a window (") + e.what() + "); running headless");
    }
#else
    if (opts.window) throw host::UsageError("--window: this build has no window support");
    if (opts.save_keys)
        throw host::UsageError("--save-keys: this build has no window, and only a run in a "
                               "window has live keys to save");
    notes.push_back("this build has no window support; running headless");
#endif
    return nullptr;
}

int run(host::Options opts) {
    std::vector<host::KeyEvent> events;
    if (opts.keys) events = read_key_script(*opts.keys);

    if (opts.dir && !std::filesystem::is_directory(*opts.dir))
        throw host::UsageError("--dir: '" + opts.dir->string() + "' is not a directory");
    std::filesystem::path dir = opts.dir.value_or(".");
    std::vector<std::string> notes;
    if (opts.headless && opts.save_keys)
        throw host::UsageError("--save-keys: only a run in a window has live keys to save");
    // A headless run reads no settings (it stays the same everywhere), and
    // takes the window's options for what they are: of no effect.
    if (opts.headless) {
        const std::vector<std::string> unused = host::window_options_given(opts);
        if (!unused.empty())
            notes.push_back(listed(unused) + (unused.size() == 1 ? " has" : " have") +
                            " no effect with --headless");
    } else {
        for (const std::string& note : host::read_settings(opts, host::xdg_here()))
            notes.push_back(note);
    }
    std::vector<std::filesystem::path> looked_in;
    if (!opts.dir) {
        host::DataChoice data = host::choose_data_dir(host::data_search_here());
        dir = data.dir;
        if (data.env_note) notes.push_back(*data.env_note);
        if (data.note) notes.push_back(*data.note);
        looked_in = data.looked_in;
    } else {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
        std::filesystem::path folder = ec ? dir : absolute.lexically_normal();
        if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
        looked_in = {folder};
    }

    // Every output is opened before anything runs.
    std::unique_ptr<host::TraceWriter> trace;
    if (opts.trace) trace = std::make_unique<host::TraceWriter>(*opts.trace);
    std::unique_ptr<host::GifRecorder> gif;
    if (opts.record) gif = std::make_unique<host::GifRecorder>(*opts.record);
    if (opts.screenshot) host::OutputFile(*opts.screenshot).discard();

    std::unique_ptr<host::WindowFrontEnd> window = open_window(opts, notes);

    pc::MachineSettings settings;
    settings.xms_installed = !opts.no_xms;
    if (opts.xms_kb) settings.xms_free_kb = *opts.xms_kb;
    settings.current_dir = dir;
    settings.clock = window ? pc::ClockMode::RealTime : pc::ClockMode::Virtual;
    // A window runs for as long as its user likes.
    settings.max_ticks = opts.max_ticks ? opts.max_ticks
                         : window       ? std::nullopt
                                        : std::optional<std::uint64_t>(65536);
    pc::Machine m(settings);

    // What the program writes on its console and the machine's reasons,
    // written as always and kept, to say what to do should the program
    // fail at start-up (and for --gui-errors' message box).
    host::StartFailure failure;
    failure.xms_installed = settings.xms_installed;
    failure.xms_free_kb = settings.xms_free_kb;
    failure.looked_in = looked_in;
    const bool gui_errors = window && opts.gui_errors;
    m.set_console([&](std::string_view text) {
        failure.console += text;
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        if (!text.empty()) g_console_line_open = text.back() != '\n';
    });
    m.set_diagnostics([&](std::string_view line) {
        failure.reasons.emplace_back(line);
        start_line();
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });

    std::unique_ptr<host::KeyLog> key_log;
    if (opts.save_keys) {
        if (!window)
            throw host::UsageError("--save-keys: only a run in a window has live keys to save");
        key_log = std::make_unique<host::KeyLog>(*opts.save_keys);
    }
    // In a window the script's keys join the live ones as their time comes;
    // headless they are all scheduled now.
    host::KeyFeed keys(m.keyboard(), window ? events : std::vector<host::KeyEvent>{},
                       key_log.get());
    if (window) {
        window->attach(m, keys);
    } else {
        host::schedule_script(m.keyboard(), events);
    }

    std::uint64_t presents = 0;
    std::optional<host::ScreenFrame> last;
    host::ScreenFrame frame;
    // A recording that cannot go on (a full disk) is dropped, and said after
    // the run; the run and the other outputs go on.
    std::optional<std::string> gif_error;
    m.set_present_observer([&] {
        ++presents;
        if (trace) trace->frame(m, presents);
        if (gif || opts.screenshot) capture_frame(m, frame);
        if (gif) {
            try {
                gif->add(frame);
            } catch (const host::OutputError& e) {
                gif_error = e.what();
                gif.reset();
            }
        }
        if (opts.screenshot) last = frame;
    });

    for (const std::string& note : notes)
        say(note);
    host::RunOutcome outcome;
    {
        const host::SignalStop signals(m);
        outcome = host::run_demo(m);
    }
    if (window) window->show_final();

    int status = outcome.status;
    auto finish = [&](const char* what, auto&& f) {
        try {
            f();
        } catch (const host::OutputError& e) {
            say(std::string(what) + ": " + e.what());
            status = kUsage;
        }
    };
    if (key_log) finish("--save-keys", [&] { key_log->finish(); });
    if (trace) finish("--trace", [&] { trace->finish(host::end_line(outcome)); });
    if (gif_error) {
        say(std::string("--record: ") + *gif_error);
        status = kUsage;
    }
    if (gif)
        finish("--record", [&] {
            if (!gif->finish(m.now())) say("--record: no frame was presented; no GIF written");
        });
    if (opts.screenshot)
        finish("--screenshot", [&] {
            if (last)
                host::write_png(*opts.screenshot, *last);
            else
                say("--screenshot: no frame was presented; no PNG written");
        });
    // The program's own failure at start-up (it says why on its console):
    // what to do, after the reasons; and, for a user who started it from a
    // menu, all of it in a box, the run ending when the box is closed.
    if (outcome.end == host::RunOutcome::End::Status && outcome.status != 0) {
        start_line();
        std::fprintf(stderr, "%s\n", host::start_failure_line(failure).c_str());
        std::string why;
        if (gui_errors && !window->show_failure(host::start_failure_box(failure), why))
            say("--gui-errors: cannot show the message box: " + why);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    host::Options opts;
    try {
        opts = host::parse_options(argc, argv);
    } catch (const host::UsageError& e) {
        say(e.what());
        return kUsage;
    }
    if (opts.help) {
        std::fputs(host::help_text().c_str(), stdout);
        return 0;
    }
    if (opts.version) {
        std::fputs(host::version_text().c_str(), stdout);
        return 0;
    }
    try {
        return run(opts);
    } catch (const host::UsageError& e) {
        say(e.what());
    } catch (const host::KeyScriptError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const host::OutputError& e) {
        say(e.what());
    }
    return kUsage;
}
