// The trace's cost per frame: the CRC-32 of video memory and the line.
//
//   build/bin/bench_trace
//
// BM_crc32_frame is record::crc32 over one 64000-byte frame (libdeflate's, folded with
// carry-less multiplication where the processor has it); BM_crc32_zlib is
// zlib's crc32 over the same bytes, for comparison. BM_trace_frame is a
// whole trace line: the CRC, the line's fields and the write.
// BM_compare_frame and BM_crc32_changed price the other way a trace could
// take, comparing with the frame before and taking the CRC of what changed
// only: one comparison of two frames, and the CRC of the walking sprite's
// changed rectangle (70 x 80 bytes).
#include "demo_run.h"

#include "record/crc32.h"
#include "run/runner.h"
#include "record/trace.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

const std::vector<record::ScreenFrame>& frames() {
    static const std::vector<record::ScreenFrame> f = bench::walk_frames(2);
    return f;
}

void BM_crc32_frame(benchmark::State& state) {
    const std::uint8_t* p = frames()[0].pixels.data();
    for (auto _ : state)
        benchmark::DoNotOptimize(record::crc32(0, p, 64000));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_crc32_frame)->Unit(benchmark::kMicrosecond);

void BM_crc32_zlib(benchmark::State& state) {
    const std::uint8_t* p = frames()[0].pixels.data();
    for (auto _ : state)
        benchmark::DoNotOptimize(::crc32(0L, p, 64000));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_crc32_zlib)->Unit(benchmark::kMicrosecond);

void BM_compare_frame(benchmark::State& state) {
    const std::uint8_t* a = frames()[0].pixels.data();
    const std::uint8_t* b = frames()[1].pixels.data();
    for (auto _ : state) {
        int differing_rows = 0;
        for (int y = 0; y < 200; ++y)
            differing_rows += std::memcmp(a + 320 * y, b + 320 * y, 320) != 0;
        benchmark::DoNotOptimize(differing_rows);
    }
}
BENCHMARK(BM_compare_frame)->Unit(benchmark::kMicrosecond);

void BM_crc32_changed(benchmark::State& state) {
    const std::uint8_t* p = frames()[0].pixels.data() + 60 * 320 + 100;
    for (auto _ : state) {
        std::uint32_t c = 0;
        for (int y = 0; y < 80; ++y)
            c = record::crc32(c, p + 320 * y, 70);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_crc32_changed)->Unit(benchmark::kMicrosecond);

void BM_trace_frame(benchmark::State& state) {
    pc::Machine m(bench::walk_settings(60));
    bench::hold_walk_key(m);
    run::run_demo(m);
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("bench_trace-" + std::to_string(::getpid()) + ".txt");
    {
        record::TraceWriter trace(path);
        std::uint64_t n = 0;
        for (auto _ : state)
            trace.frame(m, ++n);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_trace_frame)->Unit(benchmark::kMicrosecond);

} // namespace
