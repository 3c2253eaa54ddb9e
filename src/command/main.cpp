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

namespace command {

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
    std::fprintf(stderr, "i3demo: %s\n", record::printable(line).c_str());
}

std::vector<input::KeyEvent> read_key_script(const std::string& name) {
    try {
        return input::read_key_script_file(name);
    } catch (const input::KeyScriptUnreadable& e) {
        throw command::UsageError(e.what());
    }
}

// --save-keys saves live keys, which only a run in a window has: without a
// window it is a usage error, saying why there is none (`no_window`, empty
// for --headless).
void need_live_keys(const command::Options& opts, const std::string& no_window) {
    if (opts.save_keys)
        throw command::UsageError("--save-keys: " + no_window +
                                  "only a run in a window has live keys to save");
}

// The window, unless the run is headless: without a display, or without
// the window module or SDL2 (or in a build without SDL), the run goes on
// headless, or fails when --window (or --save-keys) insists.
// What it has to say waits in `notes` until every check has passed, so that
// a usage error stays one line.
std::unique_ptr<window::Window> open_window(const command::Options& opts,
                                            std::vector<std::string>& notes) {
    if (opts.headless) return nullptr;
#ifdef I3_HAVE_WINDOW
    try {
        return command::open_window(opts);
    } catch (const window::WindowUnavailable& e) {
        if (opts.window)
            throw command::UsageError(std::string("--window: cannot open a window: ") + e.what());
        need_live_keys(opts, std::string("cannot open a window (") + e.what() + "), and ");
        notes.push_back(std::string("cannot open a window (") + e.what() + "); running headless");
    }
#else
    if (opts.window) throw command::UsageError("--window: this build has no window support");
    need_live_keys(opts, "this build has no window, and ");
    notes.push_back("this build has no window support; running headless");
#endif
    return nullptr;
}

// --dir, checked before anything else is done.
void check_dir(const command::Options& opts) {
    if (opts.dir && !std::filesystem::is_directory(*opts.dir))
        throw command::UsageError("--dir: '" + opts.dir->string() + "' is not a directory");
}

// A headless run reads no settings (it stays the same everywhere), and
// takes the window's options for what they are: of no effect. A window
// run reads them (--config, --no-config) into `opts`.
void settle_options(command::Options& opts, std::vector<std::string>& notes) {
    if (opts.headless) {
        const std::vector<std::string> unused = command::window_options_given(opts);
        if (!unused.empty())
            notes.push_back(command::listed(unused) + (unused.size() == 1 ? " has" : " have") +
                            " no effect with --headless");
        return;
    }
    for (const std::string& note : command::read_settings(opts, window::xdg_here()))
        notes.push_back(note);
}

// The folder the program runs in: --dir, or the first of the usual places
// that holds the data (said in `notes` when it is not here); and the
// folders a failure at start-up is to name.
struct DataDir {
    std::filesystem::path dir;
    std::vector<std::filesystem::path> looked_in;
};

DataDir data_dir(const command::Options& opts, std::vector<std::string>& notes) {
    if (opts.dir) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*opts.dir, ec);
        std::filesystem::path folder = ec ? *opts.dir : absolute.lexically_normal();
        if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
        return {*opts.dir, {folder}};
    }
    command::DataChoice data = command::choose_data_dir(command::data_search_here());
    if (data.env_note) notes.push_back(*data.env_note);
    if (data.note) notes.push_back(*data.note);
    return {data.dir, data.looked_in};
}

pc::MachineSettings machine_settings(const command::Options& opts, std::filesystem::path dir,
                                     const run::Host& host) {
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
record::Capture recordings(const command::Options& opts) {
    record::Capture capture;
    for (const command::OutputChoice& c : opts.outputs)
        capture.add(c.option, c.make(c.file));
    return capture;
}

// What the program writes on its console and the machine's reasons,
// written as always and kept in `failure`, to say what to do should the
// program fail at start-up (and for --gui-errors' message box).
void keep_console(pc::Machine& m, command::StartFailure& failure) {
    m.set_console([&failure](std::string_view s) {
        failure.console += s;
        record::write_standard_output(s);
        if (!s.empty()) g_console_line_open = s.back() != '\n';
    });
    m.set_diagnostics([&failure](std::string_view line) {
        failure.reasons.emplace_back(line);
        start_line();
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
}

int run(command::Options opts) {
    std::vector<input::KeyEvent> script;
    if (opts.keys) script = read_key_script(*opts.keys);
    check_dir(opts);
    if (opts.headless) need_live_keys(opts, "");
    std::vector<std::string> notes;
    settle_options(opts, notes);
    DataDir data = data_dir(opts, notes);

    record::Capture capture = recordings(opts);
    std::unique_ptr<window::Window> window = open_window(opts, notes);
    std::unique_ptr<input::KeyLog> key_log;
    if (opts.save_keys) key_log = std::make_unique<input::KeyLog>(*opts.save_keys);

    headless::HeadlessHost headless;
    run::Host& host = window ? static_cast<run::Host&>(*window) : headless;
    const pc::MachineSettings settings = machine_settings(opts, std::move(data.dir), host);
    run::DemoRun run(settings, std::move(script), key_log.get());
    pc::Machine& m = run.machine();
    command::StartFailure failure;
    failure.xms_installed = settings.xms_installed;
    failure.xms_free_kb = settings.xms_free_kb;
    failure.looked_in = std::move(data.looked_in);
    keep_console(m, failure);
    capture.observe(m);
    run::HostRun driver(host, run, opts.key_map);

    for (const std::string& note : notes)
        say(note);
    record::RunOutcome outcome;
    {
        const run::SignalStop signals(m);
        outcome = driver.run();
    }

    bool written = true;
    if (key_log) {
        try {
            key_log->finish();
        } catch (const record::OutputError& e) {
            say(std::string("--save-keys: ") + e.what());
            written = false;
        }
    }
    // What the run recorded; an output that failed is said, and the others
    // are written all the same.
    const record::Capture::Finished recorded = capture.finish({outcome, m.now()});
    for (const std::string& line : recorded.lines)
        say(line);
    written &= recorded.ok;
    // The program's own failure at start-up (it says why on its console):
    // what to do, after the reasons; and, for a user who started it from a
    // menu, all of it in a box, the run ending when the box is closed.
    if (outcome.stop == pc::StopReason::None && outcome.status != 0) {
        start_line();
        std::fprintf(stderr, "%s\n", command::start_failure_line(failure).c_str());
        std::string why;
        if (window && opts.gui_errors &&
            !window->show_failure(command::start_failure_box(failure), why))
            say("--gui-errors: cannot show the message box: " + why);
    }
    // A run stopped by a signal ends as the signal says (143, 130), whatever
    // its outputs could take; each one that failed has said why above.
    const bool signalled = outcome.stop == pc::StopReason::Interrupt ||
                           outcome.stop == pc::StopReason::Terminate;
    return written || signalled ? outcome.status : kUsage;
}

// The command itself: its options, the run, its errors.
int main(int argc, char** argv) {
    command::Options opts;
    try {
        opts = command::parse_options(argc, argv);
    } catch (const command::UsageError& e) {
        say(e.what());
        return kUsage;
    }
    if (opts.help) {
        record::write_standard_output(command::help_text());
        return 0;
    }
    if (opts.version) {
        record::write_standard_output(command::version_text());
        return 0;
    }
    try {
        return run(opts);
    } catch (const command::UsageError& e) {
        say(e.what());
    } catch (const input::KeyScriptError& e) {
        std::fprintf(stderr, "%s\n", record::printable(e.what()).c_str());
    } catch (const record::OutputError& e) {
        say(e.what());
    } catch (const std::bad_alloc&) {
        say("out of memory");
    } catch (const std::exception& e) {
        say(e.what());
    }
    return kUsage;
}

} // namespace

} // namespace command

// The command, then standard output checked: output lost there (a full
// disk) is said and fails the run, which still played to its end.
int main(int argc, char** argv) {
    int status = command::kUsage;
    try {
        status = command::main(argc, argv);
    } catch (...) {
        command::say("failed for a reason it cannot name");
    }
    if (const std::optional<std::string> why = record::standard_output_failure()) {
        command::say("cannot write standard output: " + *why);
        if (status == 0) status = command::kUsage;
    }
    return status;
}
