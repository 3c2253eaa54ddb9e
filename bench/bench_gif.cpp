// The GIF recorder: one walking frame added to a recording.
//
//   build/bin/bench_gif
//
// Frames of the demo's walk (keypad 4 held) are added one a tick; each add
// writes the image before it: the changed rectangle, compressed.
#include "demo_run.h"

#include "record/gif_recorder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

void BM_gif_frame(benchmark::State& state) {
    std::vector<record::ScreenFrame> frames = bench::walk_frames(64);
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("bench_gif-" + std::to_string(::getpid()) + ".gif");
    auto recorder = std::make_unique<record::GifRecorder>(path);
    std::uint64_t n = 0;
    for (auto _ : state) {
        record::ScreenFrame& f = frames[n % frames.size()];
        f.cycle = n * 65536;
        recorder->add(f);
        // A fresh file now and then, so the recording stays small.
        if (++n % 4096 == 0) {
            state.PauseTiming();
            recorder->finish(n * 65536);
            recorder = std::make_unique<record::GifRecorder>(path);
            state.ResumeTiming();
        }
    }
    recorder->finish(n * 65536);
    std::filesystem::remove(path);
}
BENCHMARK(BM_gif_frame)->Unit(benchmark::kMicrosecond);

} // namespace
