// The exports behind the page's moments (page/moments.js): catching a run
// up to a tick, the timeline's extent, and the GIF of a run made in memory
// (called in the Worker's instance of the module).
#include "web/moments.h"

#include "input/key_feed.h"
#include "record/capture.h"
#include "record/gif_recorder.h"
#include "run/demo_run.h"
#include "web/makers.h"

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <cstdint>
#include <optional>

// clang-format off
EM_JS(void, i3_gif_progress, (double ticks), {
    if (Module.onGifProgress) Module.onGifProgress(ticks);
});
// clang-format on

namespace {

std::vector<input::KeyEvent> g_timeline;
std::optional<std::uint64_t> g_catch_up; // the next run's tick
bool g_seek = false;                     // and it replays the timeline
bool g_branch_on_live = false;           // the current run replays one
std::uint64_t g_furthest = 0;            // the furthest tick of the timeline
std::vector<std::uint8_t> g_gif;

constexpr std::uint64_t kMaxTick = 0xFFFFFFFFu; // a key script's largest tick

// The GIF's progress for the page, every 100 ticks, as frames are recorded.
class GifProgress final : public record::CaptureOutput {
  public:
    void present(const record::Presented& p) override {
        const std::uint64_t t = p.machine()->timer().ticks();
        if (t >= told_ + 100) {
            told_ = t;
            i3_gif_progress(static_cast<double>(t));
        }
    }
    std::optional<std::string> finish(const record::CaptureEnd&) override { return std::nullopt; }

  private:
    std::uint64_t told_ = 0;
};

std::uint64_t tick_of(double t) {
    if (!(t > 0)) return 0;
    return t >= static_cast<double>(kMaxTick) ? kMaxTick : static_cast<std::uint64_t>(t);
}

std::uint64_t ticks_now() {
    web::PageRun* run = web::current_run();
    return run ? run->machine().timer().ticks() : 0;
}

// The timeline as it stands: what the run's keys were so far (its log,
// script events included), then the script's events still to come.
std::vector<input::KeyEvent> timeline_now(web::PageRun& run) {
    std::vector<input::KeyEvent> events;
    try {
        events = input::parse_key_script(web::run_log().text(), "log");
    } catch (const input::KeyScriptError&) {
        events.clear(); // cannot happen: the log is written as a script
    }
    const std::vector<input::KeyEvent> left = run.script_left();
    events.insert(events.end(), left.begin(), left.end());
    return events;
}

} // namespace

namespace web {

std::vector<input::KeyEvent> moments_script(std::vector<input::KeyEvent> script) {
    g_branch_on_live = g_seek;
    if (g_seek) {
        g_seek = false;
        return g_timeline;
    }
    g_timeline = script;
    g_furthest = 0;
    return script;
}

void moments_run_made(PageRun& run) {
    if (g_branch_on_live) run.branch_on_live_keys([](std::uint64_t ticks) { g_furthest = ticks; });
    if (!g_catch_up) return;
    run.catch_up_to(*g_catch_up);
    g_catch_up.reset();
}

} // namespace web

extern "C" {

// The next run (started by the page) catches up to `tick` and waits there,
// paused: a link's moment.
EMSCRIPTEN_KEEPALIVE void moments_catch_up(double tick) {
    g_catch_up = tick_of(tick);
}

// Makes the next run show tick `tick` of the timeline (0 to its furthest
// tick): it starts with the timeline's keys and catches up to it. The page
// then restarts the run (web_restart). Returns the tick sought, or -1 when
// no run has begun.
EMSCRIPTEN_KEEPALIVE double moments_seek(double tick) {
    web::PageRun* run = web::current_run();
    if (!run) return -1;
    g_furthest = std::max(g_furthest, ticks_now());
    const std::uint64_t t = std::min(tick_of(tick), g_furthest);
    if (!run->catching_up()) g_timeline = timeline_now(*run);
    g_seek = true;
    g_catch_up = t;
    return static_cast<double>(t);
}

// The furthest tick the timeline has reached (at least the current one).
EMSCRIPTEN_KEEPALIVE double moments_furthest() {
    web::PageRun* run = web::current_run();
    if (run && !run->catching_up()) g_furthest = std::max(g_furthest, ticks_now());
    return static_cast<double>(g_furthest);
}

// Ends the run's catch-up at the tick it has reached (Cancel): it shows
// that tick and waits there, paused.
EMSCRIPTEN_KEEPALIVE void moments_cancel() {
    if (web::PageRun* run = web::current_run()) run->cancel_catch_up();
}

// 1 while the run catches up to a tick.
EMSCRIPTEN_KEEPALIVE int moments_catching_up() {
    web::PageRun* run = web::current_run();
    return run && run->catching_up() ? 1 : 0;
}

// The GIF of a run on /data with the next run's key script (makers_set_script)
// up to `max_ticks`, as `i3demo --headless --keys KEYS --max-ticks T --record`
// makes it: its size in bytes (0 when no frame was presented), the bytes at
// moments_gif_bytes(). Module.onGifProgress(ticks) is called on the way.
// Only in an instance whose main never runs (the page's Worker).
EMSCRIPTEN_KEEPALIVE double moments_gif(double max_ticks) {
    g_gif.clear();
    g_gif.shrink_to_fit();
    pc::MachineSettings settings;
    settings.current_dir = "/data";
    settings.clock = pc::ClockMode::Virtual;
    settings.max_ticks = tick_of(max_ticks);
    // The set-up of every front end's run: on the virtual clock the
    // script's keys are all given to the keyboard now.
    run::DemoRun run(settings, web::take_next_script());
    pc::Machine& m = run.machine();
    m.set_console([](std::string_view) {});
    m.set_diagnostics([](std::string_view) {});

    record::GifMemorySink sink;
    record::Capture capture;
    capture.add("gif", record::gif_output(sink));
    capture.add("progress", std::make_unique<GifProgress>());
    capture.observe(m);
    const record::RunOutcome outcome = run.run();
    capture.finish({outcome, m.now()});
    if (sink.bytes().empty()) return 0; // no frame was presented
    g_gif = sink.take();
    return static_cast<double>(g_gif.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* moments_gif_bytes() {
    return g_gif.data();
}

} // extern "C"
