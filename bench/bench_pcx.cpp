// Decoding a 320 x 200 PCX picture into ScrBuf.
//
//   build/bin/bench_pcx
//
// expand_pcx reads the stream through getc_unlocked under one lock for the
// whole picture; BM_expand_pcx_getc is the same loop with the locking getc,
// for comparison.
#include "game15/game15.h"
#include "pc/machine.h"
#include "support/pcx_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using test::Bytes;

// A machine with the program loaded, for the length of a benchmark.
struct Program {
    pc::Machine machine;
    pc::CurrentMachine current{machine};
    explicit Program(pc::MachineSettings settings = {}) : machine(std::move(settings)) {
        game15::load_program();
    }
};

enum Picture { kBackground, kFlat, kNoise };

Bytes picture_pixels(Picture kind) {
    switch (kind) {
    case kBackground:
        return test::background_pixels();
    case kFlat:
        return Bytes(64000, 7);
    case kNoise: {
        Bytes p(64000);
        std::mt19937 rng(7);
        for (std::uint8_t& b : p)
            b = static_cast<std::uint8_t>(rng());
        return p;
    }
    }
    return {};
}

Bytes picture_file(Picture kind) {
    return test::pcx_picture(picture_pixels(kind), 320, 200, test::test_palette());
}

struct StreamCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// An anonymous temporary file holding `bytes`.
Stream temporary_stream(const Bytes& bytes) {
    Stream f(std::tmpfile());
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        throw std::runtime_error("cannot write a temporary file");
    return f;
}

void label(benchmark::State& state, Picture kind, std::size_t file_size) {
    static const char* names[] = {"background", "flat", "noise"};
    state.SetLabel(std::string(names[kind]) + ", " + std::to_string(file_size) + " bytes");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}

void BM_expand_pcx(benchmark::State& state) {
    const Program program;
    const auto kind = static_cast<Picture>(state.range(0));
    const Bytes file = picture_file(kind);
    const Stream f = temporary_stream(file);
    for (auto _ : state) {
        std::fseek(f.get(), 128, SEEK_SET);
        game15::expand_pcx(f.get());
        benchmark::DoNotOptimize(game15::ScrBuf[63999]);
    }
    label(state, kind, file.size());
}
BENCHMARK(BM_expand_pcx)->Arg(kBackground)->Arg(kFlat)->Arg(kNoise)->Unit(benchmark::kMicrosecond);

// The decode written with the locking getc, as a reference.
void expand_with_getc(std::FILE* pcx) {
    std::uint32_t i = 0;
    while (i < 64000) {
        const int ch = std::getc(pcx);
        if ((ch & 0xC0) == 0xC0) {
            unsigned cnt = ch & 0x3F;
            const int v = std::getc(pcx);
            while (cnt-- && i < 64000)
                game15::ScrBuf[i++] = static_cast<std::uint8_t>(v);
        } else {
            game15::ScrBuf[i++] = static_cast<std::uint8_t>(ch);
        }
    }
}

void BM_expand_pcx_getc(benchmark::State& state) {
    const Program program;
    const auto kind = static_cast<Picture>(state.range(0));
    const Bytes file = picture_file(kind);
    const Stream f = temporary_stream(file);
    for (auto _ : state) {
        std::fseek(f.get(), 128, SEEK_SET);
        expand_with_getc(f.get());
        benchmark::DoNotOptimize(game15::ScrBuf[63999]);
    }
    label(state, kind, file.size());
}
BENCHMARK(BM_expand_pcx_getc)->Arg(kBackground)->Arg(kNoise)->Unit(benchmark::kMicrosecond);

// The whole load: open, header, trailer, decode, close.
void BM_pcx2buf(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_pcx-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Bytes file = picture_file(kBackground);
    {
        const Stream out(std::fopen((dir / "back.pcx").c_str(), "wb"));
        if (!out || std::fwrite(file.data(), 1, file.size(), out.get()) != file.size())
            throw std::runtime_error("cannot write back.pcx");
    }
    {
        pc::MachineSettings settings;
        settings.current_dir = dir;
        const Program program(settings);
        for (auto _ : state) {
            game15::pcx2buf("back.pcx");
            benchmark::DoNotOptimize(game15::ScrBuf[63999]);
        }
    }
    std::filesystem::remove_all(dir);
    label(state, kBackground, file.size());
}
BENCHMARK(BM_pcx2buf)->Unit(benchmark::kMicrosecond);

} // namespace
