// i3demo: the machine the demo runs on. It reads the command line (the
// program itself reads none), builds the emulated PC, runs the demo and
// reports its exit status. Standard output carries only the program's
// console output (and --help / --version); everything the command itself
// says goes to standard error.
#include "command/data_dir.h"
#include "command/failure.h"
#include "command/option_table.h"
#include "command/options.h"
#include "command/settings.h"
#include "command/window_loader.h"
#include "headless/headless.h"
#include "input/key_feed.h"
#include "input/key_script.h"
#include "pc/machine.h"
#include "input/key_script_file.h"
#include "record/capture.h"
#include "record/output_file.h"
#include "record/printable.h"
#include "record/standard_output.h"
#include "run/demo_run.h"
#include "run/host_run.h"
#include "run/runner.h"

#include <cstdio>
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

// One line on standard error; outside bytes in it are shown escaped.
void say(const std::string& line) {
    start_line();
    std::fprintf(stderr, "i3demo: %s\n", host::printable(line).c_str());
}

std::vector<host::KeyEvent> read_key_script(const std::string& name) {
    try {
        return host::read_key_script_file(name);
    } catch (const host::KeyScriptUnreadable& e) {
        throw host::UsageError(e.what());
    }
}

// --save-keys saves live keys, which only a run in a window has: without a
// window it is a usage error, saying why there is none (`no_window`, empty
// for --headless).
void need_live_keys(const host::Options& opts, const std::string& no_window) {
    if (opts.save_keys)
        throw host::UsageError("--save-keys: " + no_window +
                               "only a run in a window has live keys to save");
}

// The window, unless the run is headless: without a display, or without
// the window module or SDL2 (or in a build without SDL), the run goes on
// headless, or fails when --window (or --save-keys) insists.
// What it has to say waits in `notes` until every check has passed, so that
// a usage error stays one line.
std::unique_ptr<host::Window> open_window(const host::Options& opts,
                                          std::vector<std::string>& notes) {
    if (opts.headless) return nullptr;
#ifdef I3_HAVE_WINDOW
    try {
        return host::open_window(opts);
    } catch (const host::WindowUnavailable& e) {
        if (opts.window)
            throw host::UsageError(std::string("--window: cannot open a window: ") + e.what());
        need_live_keys(opts, std::string("cannot open a window (") + e.what() + "), and ");
        notes.push_back(std::string("cannot open a window (") + e.what() + "); running headless");
    }
#else
    if (opts.window) throw host::UsageError("--window: this build has no window support");
    need_live_keys(opts, "this build has no window, and ");
    notes.push_back("this build has no window support; running headless");
#endif
    return nullptr;
}

// --dir, checked before anything else is done.
void check_dir(const host::Options& opts) {
    if (opts.dir && !std::filesystem::is_directory(*opts.dir))
        throw host::UsageError("--dir: '" + opts.dir->string() + "' is not a directory");
}

// A headless run reads no settings (it stays the same everywhere), and
// takes the window's options for what they are: of no effect. A window
// run reads them (--config, --no-config) into `opts`.
void settle_options(host::Options& opts, std::vector<std::string>& notes) {
    if (opts.headless) {
        const std::vector<std::string> unused = host::window_options_given(opts);
        if (!unused.empty())
            notes.push_back(host::listed(unused) + (unused.size() == 1 ? " has" : " have") +
                            " no effect with --headless");
        return;
    }
    for (const std::string& note : host::read_settings(opts, host::xdg_here()))
        notes.push_back(note);
}

// The folder the program runs in: --dir, or the first of the usual places
// that holds the data (said in `notes` when it is not here); and the
// folders a failure at start-up is to name.
struct DataDir {
    std::filesystem::path dir;
    std::vector<std::filesystem::path> looked_in;
};

DataDir data_dir(const host::Options& opts, std::vector<std::string>& notes) {
    if (opts.dir) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*opts.dir, ec);
        std::filesystem::path folder = ec ? *opts.dir : absolute.lexically_normal();
        if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
        return {*opts.dir, {folder}};
    }
    host::DataChoice data = host::choose_data_dir(host::data_search_here());
    if (data.env_note) notes.push_back(*data.env_note);
    if (data.note) notes.push_back(*data.note);
    return {data.dir, data.looked_in};
}

pc::MachineSettings machine_settings(const host::Options& opts, std::filesystem::path dir,
                                     const host::Host& host) {
    const bool real_time = host.clock_mode() == pc::ClockMode::RealTime;
    pc::MachineSettings settings;
    settings.xms_installed = !opts.no_xms;
    if (opts.xms_kb) settings.xms_free_kb = *opts.xms_kb;
    settings.current_dir = std::move(dir);
    settings.clock = host.clock_mode();
    // A run in real time goes on for as long as its user likes.
    settings.max_ticks = opts.max_ticks ? opts.max_ticks
                         : real_time    ? std::nullopt
                                        : std::optional<std::uint64_t>(65536);
    return settings;
}

// The run's recordings (--trace, --record, --screenshot), opened before
// anything runs and filled in as the program presents its frames.
host::Capture recordings(const host::Options& opts) {
    host::Capture capture;
    for (const host::OutputChoice& c : opts.outputs)
        capture.add(c.option, c.make(c.file));
    return capture;
}

// What the program writes on its console and the machine's reasons,
// written as always and kept in `failure`, to say what to do should the
// program fail at start-up (and for --gui-errors' message box).
void keep_console(pc::Machine& m, host::StartFailure& failure) {
    m.set_console([&failure](std::string_view s) {
        failure.console += s;
        host::write_standard_output(s);
        if (!s.empty()) g_console_line_open = s.back() != '\n';
    });
    m.set_diagnostics([&failure](std::string_view line) {
        failure.reasons.emplace_back(line);
        start_line();
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
}

int run(host::Options opts) {
    std::vector<host::KeyEvent> script;
    if (opts.keys) script = read_key_script(*opts.keys);
    check_dir(opts);
    if (opts.headless) need_live_keys(opts, "");
    std::vector<std::string> notes;
    settle_options(opts, notes);
    DataDir data = data_dir(opts, notes);

    host::Capture capture = recordings(opts);
    std::unique_ptr<host::Window> window = open_window(opts, notes);
    std::unique_ptr<host::KeyLog> key_log;
    if (opts.save_keys) key_log = std::make_unique<host::KeyLog>(*opts.save_keys);

    host::HeadlessHost headless;
    host::Host& host = window ? static_cast<host::Host&>(*window) : headless;
    const pc::MachineSettings settings = machine_settings(opts, std::move(data.dir), host);
    host::DemoRun run(settings, std::move(script), key_log.get());
    pc::Machine& m = run.machine();
    host::StartFailure failure;
    failure.xms_installed = settings.xms_installed;
    failure.xms_free_kb = settings.xms_free_kb;
    failure.looked_in = std::move(data.looked_in);
    keep_console(m, failure);
    capture.observe(m);
    host::HostRun driver(host, run, opts.key_map);

    for (const std::string& note : notes)
        say(note);
    host::RunOutcome outcome;
    {
        const host::SignalStop signals(m);
        outcome = driver.run();
    }

    bool written = true;
    if (key_log) {
        try {
            key_log->finish();
        } catch (const host::OutputError& e) {
            say(std::string("--save-keys: ") + e.what());
            written = false;
        }
    }
    // What the run recorded; an output that failed is said, and the others
    // are written all the same.
    const host::Capture::Finished recorded = capture.finish({outcome, m.now()});
    for (const std::string& line : recorded.lines)
        say(line);
    written &= recorded.ok;
    // The program's own failure at start-up (it says why on its console):
    // what to do, after the reasons; and, for a user who started it from a
    // menu, all of it in a box, the run ending when the box is closed.
    if (outcome.stop == pc::StopReason::None && outcome.status != 0) {
        start_line();
        std::fprintf(stderr, "%s\n", host::start_failure_line(failure).c_str());
        std::string why;
        if (window && opts.gui_errors &&
            !window->show_failure(host::start_failure_box(failure), why))
            say("--gui-errors: cannot show the message box: " + why);
    }
    // A run stopped by a signal ends as the signal says (143, 130), whatever
    // its outputs could take; each one that failed has said why above.
    const bool signalled = outcome.stop == pc::StopReason::Interrupt ||
                           outcome.stop == pc::StopReason::Terminate;
    return written || signalled ? outcome.status : kUsage;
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
