// The libretro core's save state: loading one taken 10 minutes into the
// demo (10 924 ticks, a button pressed and let go every 40 ticks), which
// replays the run from its start (target: under 100 ms).
//
//   build/bin/bench_libretro
#include "demo_run.h"

#include "input/key_script.h"
#include "libretro/session.h"
#include "run/demo_run.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::uint32_t kTenMinutes = 10 * 60 * 1193182 / 65536;

void BM_libretro_load_10_minute_state(benchmark::State& state) {
    libretro::Session session(std::nullopt, [](libretro::LogLevel, std::string_view) {});
    // The pad's walk, jump, punch and push in turn, each held 3 ticks.
    std::vector<bool> down(libretro::Session::sources(), false);
    for (std::uint32_t r = 1; r <= kTenMinutes; ++r) {
        const std::uint32_t button = (r / 40) % 5; // 0-4: left, right, up, A, B
        down.assign(down.size(), false);
        if (r % 40 < 3) down[button] = true;
        session.run(down);
    }
    std::vector<std::uint8_t> saved(libretro::kStateBytes);
    if (!session.save(saved)) state.SkipWithError("no state");
    for (auto _ : state)
        if (!session.load(saved)) state.SkipWithError("not loaded");
    state.counters["ticks"] = kTenMinutes;
}
BENCHMARK(BM_libretro_load_10_minute_state)->Unit(benchmark::kMillisecond);

// Against: the same 10 minutes as one headless run of the program, the
// same keys scheduled ahead.
void BM_headless_10_minutes(benchmark::State& state) {
    std::string script;
    const char* keys[] = {"kp4", "kp6", "kp7", "kp7", "kp5"};
    for (std::uint32_t r = 40; r <= kTenMinutes; r += 40)
        script += std::to_string(r) + " down " + keys[(r / 40) % 5] + "\n" + std::to_string(r + 3) +
                  " up " + keys[(r / 40) % 5] + "\n";
    const std::vector<host::KeyEvent> events = host::parse_key_script(script, "bench.keys");
    for (auto _ : state) {
        pc::MachineSettings s;
        s.current_dir = bench::data_dir();
        s.max_ticks = kTenMinutes;
        host::DemoRun run(s, events);
        run.machine().set_console([](std::string_view) {});
        benchmark::DoNotOptimize(run.run());
    }
}
BENCHMARK(BM_headless_10_minutes)->Unit(benchmark::kMillisecond);

} // namespace
