/*
 * Builds tick-limited machine settings for the demo data and turns a run into a list of frames,
 * gathered by an observer while run_demo is running.
 */
#include "demo_run.h"

#include "run/runner.h"
#include "pc/keytable.h"

#include <cstdlib>
#include <stdexcept>

namespace bench {

std::filesystem::path data_dir() {
    if (const char* d = std::getenv("I3_DATA_DIR")) return d;
    return I3_BENCH_DATA_DIR;
}

pc::MachineSettings walk_settings(std::uint64_t ticks) {
    if (!std::filesystem::exists(data_dir() / "back.pcx"))
        throw std::runtime_error("no demo data in " + data_dir().string());
    pc::MachineSettings s;
    s.current_dir = data_dir();
    s.clock = pc::ClockMode::Virtual;
    s.max_ticks = ticks;
    return s;
}

void hold_walk_key(pc::Machine& m) {
    m.keyboard().key_down(0, *pc::key_by_name("kp4"));
}

std::vector<record::ScreenFrame> walk_frames(std::size_t n) {
    // The opening act lasts 27 ticks; take the frames after it.
    const std::size_t skip = 40;
    // For n = 64 the limit is 105 ticks: 40 skipped, 64 kept, one spare.
    pc::Machine m(walk_settings(skip + n + 1));
    hold_walk_key(m);
    std::vector<record::ScreenFrame> frames;
    std::size_t seen = 0;
    m.set_present_observer([&] {
        // Calls 0 to 39 are dropped; once n frames are held, later calls add nothing while the run
        // goes on to its end.
        if (seen++ < skip || frames.size() == n) return;
        frames.emplace_back();
        record::capture_frame(m, frames.back());
    });
    run::run_demo(m);
    return frames;
}

} // namespace bench
