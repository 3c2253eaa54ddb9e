// The referee of the trace and the recording: the demo's whole tour
// (scripts/demo-tour.keys) on its own content (the build's data), with
// every present checked against facts taken here, independently of the
// code under test:
// - each trace line's crc= is zlib's crc32 of the 64000 bytes of video
//   memory at that present;
// - the recorded GIF, decoded by giflib and composited as a viewer does
//   (gif_frames.h), shows each presented frame, in RGB through the DAC at
//   that present, for the delay its present's time gives;
// - i3demo itself, run on the same tour, writes the same trace and GIF.
#include "gif_frames.h"

#include "record/gif_recorder.h"
#include "input/key_script.h"
#include "run/runner.h"
#include "record/trace.h"
#include "input/key_feed.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

namespace fs = std::filesystem;

fs::path data_dir() {
    if (const char* d = std::getenv("I3_DATA_DIR")) return d;
    if (const char* b = std::getenv("I3_BIN_DIR")) return fs::path(b).parent_path() / "data";
    return fs::path(I3_BUILD_DIR) / "data";
}

const fs::path kTour = fs::path(I3_SOURCE_DIR) / "scripts" / "demo-tour.keys";
constexpr std::uint64_t kMaxTicks = 2000;

// One present as the referee saw it.
struct Present {
    std::uint32_t crc;             // zlib's, of video memory
    std::vector<std::uint8_t> rgb; // video memory through the DAC, 8-bit components
    pc::Cycles cycle;
};

std::uint8_t widen(std::uint8_t six_bits) {
    return static_cast<std::uint8_t>((six_bits << 2) | (six_bits >> 4));
}

Present look(pc::Machine& m) {
    const std::uint8_t* video = m.memory().at(pc::kVideoSeg * 16u, 64000);
    Present p{static_cast<std::uint32_t>(::crc32(0L, video, 64000)),
              std::vector<std::uint8_t>(3 * 64000), m.now()};
    const auto& dac = m.vga().dac();
    for (int i = 0; i < 64000; ++i) {
        p.rgb[3 * i] = widen(dac[video[i]].r);
        p.rgb[3 * i + 1] = widen(dac[video[i]].g);
        p.rgb[3 * i + 2] = widen(dac[video[i]].b);
    }
    return p;
}

// The tour run in this process through the front ends' trace and recorder.
struct Tour {
    std::vector<Present> presents;
    pc::Cycles end = 0;
};

Tour run_tour(const fs::path& trace_path, const fs::path& gif_path) {
    pc::MachineSettings settings;
    settings.current_dir = data_dir();
    settings.clock = pc::ClockMode::Virtual;
    settings.max_ticks = kMaxTicks;
    pc::Machine m(settings);
    input::schedule_script(m.keyboard(),
                           input::parse_key_script(test::read_file(kTour), kTour.string()));
    record::TraceWriter trace(trace_path);
    record::GifRecorder gif(gif_path);
    record::ScreenFrame frame;
    Tour tour;
    m.set_present_observer([&] {
        trace.frame(m, tour.presents.size() + 1);
        record::capture_frame(m, frame);
        gif.add(frame);
        tour.presents.push_back(look(m));
    });
    const record::RunOutcome outcome = run::run_demo(m);
    trace.finish(record::end_line(outcome));
    tour.end = m.now();
    EXPECT_TRUE(gif.finish(tour.end));
    return tour;
}

// The delays a viewer should see: each image from its present to the next
// (the last to the end), in hundredths rounded to the nearest, none below 2,
// what a raise took paid back by the images after.
std::vector<int> expected_delays(const std::vector<Present>& presents, pc::Cycles end) {
    auto cs = [](pc::Cycles c) { return static_cast<long long>((100 * c + 596591) / 1193182); };
    std::vector<int> delays;
    long long shown_until = cs(presents.front().cycle);
    for (std::size_t i = 0; i < presents.size(); ++i) {
        const long long due = cs(i + 1 < presents.size() ? presents[i + 1].cycle : end);
        const long long d = std::max(due - shown_until, 2LL);
        delays.push_back(static_cast<int>(d));
        shown_until += d;
    }
    return delays;
}

class Referee : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(data_dir() / "back.pcx"))
            GTEST_SKIP() << "the demo's data is not built (no " << (data_dir() / "back.pcx") << ")";
        tour_ = run_tour(dir_.path() / "trace.txt", dir_.path() / "tour.gif");
        ASSERT_FALSE(tour_.presents.empty());
    }
    test::TempDir dir_;
    Tour tour_;
};

TEST_F(Referee, EveryTraceCrcIsZlibsCrcOfVideoMemory) {
    std::istringstream lines(test::read_file(dir_.path() / "trace.txt"));
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line) && line.rfind("frame=", 0) == 0) {
        ASSERT_LT(n, tour_.presents.size()) << line;
        const std::size_t at = line.find(" crc=");
        ASSERT_NE(at, std::string::npos) << line;
        char want[9];
        std::snprintf(want, sizeof want, "%08" PRIx32, tour_.presents[n].crc);
        EXPECT_EQ(line.substr(at + 5), want) << "frame " << n + 1;
        EXPECT_EQ(line.rfind("frame=" + std::to_string(n + 1) + " ", 0), 0u) << line;
        ++n;
    }
    EXPECT_EQ(n, tour_.presents.size());
    // The tour ends by the program's own end, long before the limit.
    EXPECT_EQ(line.rfind("end tick=", 0), 0u) << line;
    EXPECT_NE(line.find(" status=0"), std::string::npos) << line;
}

TEST_F(Referee, TheGifShowsEveryPresentedFrameForItsTime) {
    const test::ShownGif shown = test::read_shown_gif(dir_.path() / "tour.gif");
    ASSERT_EQ(shown.error, "");
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 200);
    // No image of the tour lasts longer than a GIF delay holds: one image
    // a present.
    ASSERT_EQ(shown.images.size(), tour_.presents.size());
    const std::vector<int> delays = expected_delays(tour_.presents, tour_.end);
    for (std::size_t i = 0; i < shown.images.size(); ++i) {
        const std::vector<std::uint8_t>& want = tour_.presents[i].rgb;
        const std::vector<std::uint8_t>& got = shown.images[i].rgb;
        if (got != want) {
            std::size_t p = 0;
            while (p < got.size() && got[p] == want[p])
                ++p;
            ADD_FAILURE() << "image " << i << " differs first at pixel (" << p / 3 % 320 << ", "
                          << p / 3 / 320 << ")";
        }
        EXPECT_EQ(shown.images[i].delay, delays[i]) << "image " << i;
    }
}

TEST_F(Referee, TheProgramWritesTheSameTraceAndGif) {
    const fs::path trace = dir_.path() / "i3demo.txt", gif = dir_.path() / "i3demo.gif";
    const test::ProcessResult r = test::run_process(
        {test::bin_path("i3demo").string(), "--headless", "--dir", data_dir().string(), "--keys",
         kTour.string(), "--max-ticks", std::to_string(kMaxTicks), "--trace", trace.string(),
         "--record", gif.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file(trace), test::read_file(dir_.path() / "trace.txt"));
    EXPECT_EQ(test::read_file(gif), test::read_file(dir_.path() / "tour.gif"));
}

} // namespace
