// Decoding a 320 x 200 PCX picture into ScrBuf.
//
//   build/bin/bench_pcx [benchmark options]
//   build/bin/bench_pcx --write-pictures DIR   (noise.pcx and flat.pcx, for
//                                               timing other decoders on them)
//
// BM_pcx2buf is the library's whole load (open, header, trailer, decode,
// close) of the demo's back.pcx (from the data directory: I3_DATA_DIR, or
// the build's data/) and of a 320 x 200 picture of random pixels, the worst
// case for run-length coding. BM_decode_in_memory is the floor it is held
// against: the same decoding rules as a plain loop over the same bytes
// already in memory. BM_expand_pcx times the decode alone from an open
// stream.
#include "game15/game15.h"
#include "pc/machine.h"
#include "support/pcx_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using test::Bytes;
namespace fs = std::filesystem;

void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// A machine with the program loaded, for the length of a benchmark.
struct Program {
    pc::Machine machine;
    pc::CurrentMachine current{machine};
    explicit Program(pc::MachineSettings settings = {}) : machine(std::move(settings)) {
        game15::load_program();
    }
};

enum Picture { kDemo, kNoise, kFlat };
const char* const kNames[] = {"back.pcx", "noise.pcx", "flat.pcx"};

fs::path data_dir() {
    if (const char* d = std::getenv("I3_DATA_DIR")) return d;
    return I3_BENCH_DATA_DIR;
}

Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes picture_file(Picture kind) {
    switch (kind) {
    case kDemo:
        return read_bytes(data_dir() / "back.pcx");
    case kNoise: {
        Bytes p(64000);
        std::mt19937 rng(7);
        for (std::uint8_t& b : p)
            b = static_cast<std::uint8_t>(rng());
        return test::pcx_picture(p, 320, 200, test::test_palette());
    }
    case kFlat:
        return test::pcx_picture(Bytes(64000, 7), 320, 200, test::test_palette());
    }
    return {};
}

// The pictures as files in a directory of their own, for pcx2buf to open.
struct PictureDir {
    fs::path dir = fs::temp_directory_path() / ("bench_pcx-" + std::to_string(::getpid()));
    PictureDir() {
        fs::create_directories(dir);
        for (int k : {kNoise, kFlat})
            write_file(dir / kNames[k], picture_file(static_cast<Picture>(k)));
    }
    ~PictureDir() { fs::remove_all(dir); }
    fs::path of(Picture kind) const { return kind == kDemo ? data_dir() : dir; }
};
const PictureDir& pictures() {
    static const PictureDir d;
    return d;
}

void label(benchmark::State& state, Picture kind, std::size_t file_size) {
    state.SetLabel(std::string(kNames[kind]) + ", " + std::to_string(file_size) + " bytes");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}

bool have(benchmark::State& state, Picture kind) {
    if (fs::exists(pictures().of(kind) / kNames[kind])) return true;
    state.SkipWithError(("no " + (pictures().of(kind) / kNames[kind]).string()).c_str());
    return false;
}

// The whole load: open, header, trailer, decode, close.
void BM_pcx2buf(benchmark::State& state) {
    const auto kind = static_cast<Picture>(state.range(0));
    if (!have(state, kind)) return;
    pc::MachineSettings settings;
    settings.current_dir = pictures().of(kind);
    const Program program(settings);
    for (auto _ : state) {
        game15::pcx2buf(kNames[kind]);
        benchmark::DoNotOptimize(game15::ScrBuf[63999]);
    }
    label(state, kind, fs::file_size(pictures().of(kind) / kNames[kind]));
}
BENCHMARK(BM_pcx2buf)->Arg(kDemo)->Arg(kNoise)->Arg(kFlat)->Unit(benchmark::kMicrosecond);

// The decoding rules as a plain loop over bytes in memory: the floor for a
// load that has to go through a stream.
void decode_in_memory(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t* out) {
    std::uint32_t i = 0;
    while (i < 64000) {
        const int ch = p < end ? *p++ : -1;
        if ((ch & 0xC0) == 0xC0) {
            std::uint32_t cnt = static_cast<std::uint32_t>(ch & 0x3F);
            const int v = p < end ? *p++ : -1;
            if (cnt > 64000 - i) cnt = 64000 - i;
            std::memset(out + i, static_cast<std::uint8_t>(v), cnt);
            i += cnt;
        } else {
            out[i++] = static_cast<std::uint8_t>(ch);
        }
    }
}

void BM_decode_in_memory(benchmark::State& state) {
    const auto kind = static_cast<Picture>(state.range(0));
    if (!have(state, kind)) return;
    const Bytes file = picture_file(kind);
    std::vector<std::uint8_t> out(64000);
    for (auto _ : state) {
        decode_in_memory(file.data() + 128, file.data() + file.size(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    label(state, kind, file.size());
}
BENCHMARK(BM_decode_in_memory)->Arg(kDemo)->Arg(kNoise)->Arg(kFlat)->Unit(benchmark::kMicrosecond);

struct StreamCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The decode alone, from a stream at the first byte of picture data.
void BM_expand_pcx(benchmark::State& state) {
    const auto kind = static_cast<Picture>(state.range(0));
    if (!have(state, kind)) return;
    const Program program;
    const Bytes file = picture_file(kind);
    const std::unique_ptr<std::FILE, StreamCloser> f(std::tmpfile());
    if (!f || std::fwrite(file.data(), 1, file.size(), f.get()) != file.size())
        throw std::runtime_error("cannot write a temporary file");
    for (auto _ : state) {
        std::fseek(f.get(), 128, SEEK_SET);
        game15::expand_pcx(f.get());
        benchmark::DoNotOptimize(game15::ScrBuf[63999]);
    }
    label(state, kind, file.size());
}
BENCHMARK(BM_expand_pcx)->Arg(kDemo)->Arg(kNoise)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-pictures") {
        for (int k : {kNoise, kFlat})
            write_file(fs::path(argv[2]) / kNames[k], picture_file(static_cast<Picture>(k)));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
