// i3demo: the machine the demo runs on. It reads the command line (the
// program itself reads none), builds the emulated PC, runs the demo and
// reports its exit status. Standard output carries only the program's
// console output (and --help / --version); everything the command itself
// says goes to standard error.
#include "headless/data_dir.h"
#include "record/frame.h"
#include "record/gif_recorder.h"
#include "input/key_script.h"
#include "input/key_script_file.h"
#include "headless/options.h"
#include "record/output_file.h"
#include "record/png_writer.h"
#include "record/printable.h"
#include "record/standard_output.h"
#include "run/runner.h"
#include "record/trace.h"
#include "input/key_feed.h"
#include "window/module.h"
#include "pc/machine.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kUsage = 2;

// One line on standard error; outside bytes in it are shown escaped.
void say(const std::string& line) {
    std::fprintf(stderr, "i3demo: %s\n", host::printable(line).c_str());
}

std::vector<host::KeyEvent> read_key_script(const std::string& name) {
    try {
        return host::read_key_script_file(name);
    } catch (const host::KeyScriptUnreadable& e) {
        throw host::UsageError(e.what());
    }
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

int run(const host::Options& opts) {
    std::vector<host::KeyEvent> events;
    if (opts.keys) events = read_key_script(*opts.keys);

    if (opts.dir && !std::filesystem::is_directory(*opts.dir))
        throw host::UsageError("--dir: '" + opts.dir->string() + "' is not a directory");
    std::filesystem::path dir = opts.dir.value_or(".");
    std::vector<std::string> notes;
    if (opts.headless && opts.save_keys)
        throw host::UsageError("--save-keys: only a run in a window has live keys to save");
    if (!opts.dir) {
        host::DataChoice data = host::choose_data_dir(host::data_search_here());
        dir = data.dir;
        if (data.note) notes.push_back(*data.note);
    }

    // Every output is opened before anything runs.
    std::unique_ptr<host::TraceWriter> trace;
    if (opts.trace) trace = std::make_unique<host::TraceWriter>(*opts.trace);
    std::unique_ptr<host::GifRecorder> gif;
    if (opts.record) gif = std::make_unique<host::GifRecorder>(*opts.record);
    if (opts.screenshot) host::OutputFile::check(*opts.screenshot);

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

    // --gui-errors: what the program writes on its console and the
    // machine's diagnostic lines, kept (and written as always) for a
    // message box should the program fail at start-up.
    std::string console_text;
    const bool gui_errors = window && opts.gui_errors;
    m.set_console(host::write_standard_output);
    if (gui_errors) {
        m.set_console([&](std::string_view text) {
            console_text += text;
            host::write_standard_output(text);
        });
        m.set_diagnostics([&](std::string_view line) {
            console_text.append(line).append("\n");
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        });
    }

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

    for (const std::string& note : notes) say(note);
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
    // The program's own failure (it says why on its console), shown to a
    // user who started it from a menu; the run ends when the box is closed.
    if (gui_errors && outcome.end == host::RunOutcome::End::Status && outcome.status != 0) {
        std::string why;
        if (!window->show_failure(console_text, why))
            say("--gui-errors: cannot show the message box: " + why);
    }
    return status;
}

int command(int argc, char** argv) {
    host::Options opts;
    try {
        opts = host::parse_options(argc, argv);
    } catch (const host::UsageError& e) {
        say(e.what());
        return kUsage;
    }
    if (opts.help) {
        host::write_standard_output(host::help_text());
        return 0;
    }
    if (opts.version) {
        host::write_standard_output(host::version_text());
        return 0;
    }
    try {
        return run(opts);
    } catch (const host::UsageError& e) {
        say(e.what());
    } catch (const host::KeyScriptError& e) {
        std::fprintf(stderr, "%s\n", host::printable(e.what()).c_str());
    } catch (const host::OutputError& e) {
        say(e.what());
    } catch (const std::bad_alloc&) {
        say("out of memory");
    } catch (const std::exception& e) {
        say(e.what());
    }
    return kUsage;
}

} // namespace

// The command, then standard output checked: output lost there (a full
// disk) is said and fails the run, which still played to its end.
int main(int argc, char** argv) {
    int status = kUsage;
    try {
        status = command(argc, argv);
    } catch (...) {
        say("failed for a reason it cannot name");
    }
    if (const std::optional<std::string> why = host::standard_output_failure()) {
        say("cannot write standard output: " + *why);
        if (status == 0) status = kUsage;
    }
    return status;
}
