// i3demo: the machine the demo runs on. It reads the command line (the
// program itself reads none), builds the emulated PC, runs the demo and
// reports its exit status. Standard output carries only the program's
// console output (and --help / --version); everything the command itself
// says goes to standard error.
#include "host/frame.h"
#include "host/gif_recorder.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/png_writer.h"
#include "host/runner.h"
#include "host/trace.h"

#include "pc/machine.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// The exit status for a bad command line, and also for a bad key script or an output that cannot
// be written.
constexpr int kUsage = 2;

void say(const std::string& line) { std::fprintf(stderr, "i3demo: %s\n", line.c_str()); }

std::vector<host::KeyEvent> read_key_script(const std::string& name) {
    if (name == "-") return host::parse_key_script(std::cin, "-");
    std::ifstream in(name);
    if (!in) throw host::UsageError("--keys: cannot read '" + name + "'");
    return host::parse_key_script(in, name);
}

// Does one whole run: checks the inputs, opens the outputs, sets up the machine, plays the demo
// and completes the outputs. Problems found before the demo starts are thrown to main(); output
// errors after it are reported here and change the status.
int run(const host::Options& opts) {
    std::vector<host::KeyEvent> events;
    if (opts.keys) events = read_key_script(*opts.keys);

    if (opts.dir && !std::filesystem::is_directory(*opts.dir))
        throw host::UsageError("--dir: '" + opts.dir->string() + "' is not a directory");
    const std::filesystem::path dir = opts.dir.value_or(".");
    // Only a hint: without --dir the run goes on in the current directory even when the file is
    // missing.
    if (!opts.dir && !std::filesystem::exists("back.pcx"))
        say("no back.pcx here; give the data directory with --dir (the demo's data is in " I3_DATA_DIR
            ", or build/data in a build tree)");

    // Every output is opened before anything runs.
    std::unique_ptr<host::TraceWriter> trace;
    if (opts.trace) trace = std::make_unique<host::TraceWriter>(*opts.trace);
    std::unique_ptr<host::GifRecorder> gif;
    if (opts.record) gif = std::make_unique<host::GifRecorder>(*opts.record);
    // The PNG is written after the run, so its path is only tried here and the result thrown away;
    // a bad path then fails before the demo has run.
    if (opts.screenshot) host::OutputFile(*opts.screenshot).discard();

    bool headless = opts.headless;
    if (!headless) {
        if (opts.window) throw host::UsageError("--window: this build has no window support");
        say("this build has no window support; running headless");
        headless = true;
    }

    pc::MachineSettings settings;
    settings.xms_installed = !opts.no_xms;
    if (opts.xms_kb) settings.xms_free_kb = *opts.xms_kb;
    settings.current_dir = dir;
    settings.clock = pc::ClockMode::Virtual;
    // Without a limit given, the run stops after 65536 ticks. At 65536 cycles a tick and 1193182
    // cycles a second that is about 3600 seconds, an hour of emulated time.
    settings.max_ticks = opts.max_ticks ? opts.max_ticks : std::optional<std::uint64_t>(65536);
    pc::Machine m(settings);

    // The whole script is scheduled before the run, in the order the parser returned it, because
    // the keyboard takes events in non-decreasing cycles.
    for (const host::KeyEvent& e : events) {
        const pc::Cycles at = pc::tick_due(e.tick);
        if (e.down)
            m.keyboard().key_down(at, *e.key);
        else
            m.keyboard().key_up(at, *e.key);
    }

    std::uint64_t presents = 0;
    std::optional<host::ScreenFrame> last;
    host::ScreenFrame frame;
    // Runs at each present and refers to the locals above, which therefore have to outlive the
    // run. The count is raised first, so the trace numbers frames from 1. The frame is captured
    // once and shared by the GIF and the screenshot, and `last` is overwritten each time, which
    // leaves the final picture.
    m.set_present_observer([&] {
        ++presents;
        if (trace) trace->frame(m, presents);
        if (gif || opts.screenshot) capture_frame(m, frame);
        if (gif) gif->add(frame);
        if (opts.screenshot) last = frame;
    });

    host::RunOutcome outcome;
    {
        // The inner scope ends the signal handling object's life before any output is completed.
        const host::SignalStop signals(m);
        outcome = host::run_demo(m);
    }

    int status = outcome.status;
    // Completes one output. An output error is reported and replaces the demo's status, but does
    // not leave run(), so the remaining outputs are still completed.
    auto finish = [&](const char* what, auto&& f) {
        try {
            f();
        } catch (const host::OutputError& e) {
            say(std::string(what) + ": " + e.what());
            status = kUsage;
        }
    };
    if (trace) finish("--trace", [&] { trace->finish(host::end_line(outcome)); });
    if (gif)
        finish("--record", [&] {
            // The machine's clock at the end gives the last image its delay. A run without frames
            // is reported but keeps its status.
            if (!gif->finish(m.now())) say("--record: no frame was presented; no GIF written");
        });
    if (opts.screenshot)
        finish("--screenshot", [&] {
            if (last)
                host::write_png(*opts.screenshot, *last);
            else
                say("--screenshot: no frame was presented; no PNG written");
        });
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
        // Printed without the program's prefix, since the message already starts with the script's
        // name and line number.
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const host::OutputError& e) {
        say(e.what());
    }
    // Reached from each of the three handlers above.
    return kUsage;
}
