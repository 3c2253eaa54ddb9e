// One pass of the demo's frame loop, held against its floor, and the VGA's
// scan-out of a frame to RGB.
//
//   build/bin/bench_frame
//
// BM_frame_pass runs the demo headless on its own content with keypad 4
// held (the walking sprite) and reports the time per tick. Each tick copies
// ScrBuf to video memory and page 0 back over ScrBuf, 64000 bytes each:
// BM_two_memcpy is those two copies alone, the floor of a pass.
#include "demo_run.h"

#include "run/runner.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_frame_pass(benchmark::State& state) {
    const auto ticks = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        pc::Machine m(bench::walk_settings(ticks));
        bench::hold_walk_key(m);
        benchmark::DoNotOptimize(run::run_demo(m).ticks);
    }
    state.counters["per_tick"] =
        benchmark::Counter(static_cast<double>(state.iterations() * ticks),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_frame_pass)->Arg(20000)->Unit(benchmark::kMillisecond);

// Two 64000-byte copies between three buffers, as the frame loop makes
// them: ScrBuf to video memory, then page 0 over ScrBuf.
void BM_two_memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> page(64000, 1), scr(64000, 2), video(64000, 3);
    for (auto _ : state) {
        std::memcpy(video.data(), scr.data(), 64000);
        benchmark::ClobberMemory();
        std::memcpy(scr.data(), page.data(), 64000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_two_memcpy)->Unit(benchmark::kMicrosecond);

// The visible picture as RGB, as a front end takes it.
void BM_vga_scanout(benchmark::State& state) {
    pc::Machine m(bench::walk_settings(60));
    bench::hold_walk_key(m);
    run::run_demo(m);
    std::vector<std::uint8_t> rgb(pc::Vga::kRgbBytes);
    for (auto _ : state) {
        m.vga().visible_rgb(rgb.data());
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_vga_scanout)->Unit(benchmark::kMicrosecond);

} // namespace
