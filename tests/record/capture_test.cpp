// The capture point: every output gets every frame in the order it was
// added, an output that fails while the run plays is dropped and said at
// the end while the others are written, and the formats say when no frame
// came.
#include "record/capture.h"
#include "record/gif_recorder.h"
#include "record/png_writer.h"
#include "record/trace.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// What an output saw: each present's number and first pixel, and its end.
struct Seen {
    std::vector<std::pair<std::uint64_t, int>> frames;
    std::optional<pc::Cycles> end;
};

class Watcher final : public record::CaptureOutput {
  public:
    Watcher(Seen& seen, int fail_at = 0, std::optional<std::string> note = std::nullopt,
            bool fail_finish = false)
        : seen_(seen), fail_at_(fail_at), note_(std::move(note)), fail_finish_(fail_finish) {}
    void present(const record::Presented& p) override {
        if (static_cast<int>(p.number()) == fail_at_) throw record::OutputError("the disk is full");
        seen_.frames.emplace_back(p.number(), p.frame().pixels[0]);
    }
    std::optional<std::string> finish(const record::CaptureEnd& end) override {
        if (fail_finish_) throw record::OutputError("cannot be renamed");
        seen_.end = end.cycle;
        return note_;
    }

  private:
    Seen& seen_;
    int fail_at_;
    std::optional<std::string> note_;
    bool fail_finish_;
};

record::ScreenFrame frame_of(std::uint8_t first_pixel, pc::Cycles cycle) {
    record::ScreenFrame f;
    f.pixels[0] = first_pixel;
    f.cycle = cycle;
    return f;
}

TEST(Capture, EveryOutputGetsEveryFrameAndOneThatFailsIsSaidAtTheEnd) {
    Seen first, failing, last;
    record::Capture capture;
    capture.add("--first", std::make_unique<Watcher>(first));
    capture.add("--failing", std::make_unique<Watcher>(failing, 2));
    capture.add("--last", std::make_unique<Watcher>(last));
    for (std::uint8_t i = 1; i <= 3; ++i)
        capture.add_frame(frame_of(i * 10, pc::tick_due(i)));
    const record::Capture::Finished f = capture.finish({{}, pc::tick_due(4)});

    const std::vector<std::pair<std::uint64_t, int>> all{{1, 10}, {2, 20}, {3, 30}};
    EXPECT_EQ(first.frames, all);
    EXPECT_EQ(last.frames, all);
    EXPECT_EQ(failing.frames, (std::vector<std::pair<std::uint64_t, int>>{{1, 10}}));
    EXPECT_EQ(first.end, pc::tick_due(4));
    EXPECT_EQ(last.end, pc::tick_due(4));
    EXPECT_EQ(failing.end, std::nullopt) << "a dropped output is not finished";
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.lines, std::vector<std::string>{"--failing: the disk is full"});
}

TEST(Capture, FinishSaysNotesAndFailuresInOrderAndWritesTheRest) {
    Seen noted, failing, quiet;
    record::Capture capture;
    capture.add("--noted", std::make_unique<Watcher>(noted, 0, "nothing to write"));
    capture.add("--failing", std::make_unique<Watcher>(failing, 0, std::nullopt, true));
    capture.add("--quiet", std::make_unique<Watcher>(quiet));
    capture.add_frame(frame_of(1, 0));
    const record::Capture::Finished f = capture.finish({{}, 7});
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"--noted: nothing to write",
                                                 "--failing: cannot be renamed"}));
    EXPECT_EQ(quiet.end, pc::Cycles{7}) << "the output after a failing one is still written";
}

// The formats: with no frame, the GIF and the PNG say so and leave no file;
// the trace still ends with its end line.
TEST(Capture, TheFormatsWhenNoFrameCame) {
    const test::TempDir dir;
    record::GifMemorySink sink;
    record::Capture capture;
    capture.add("--trace", record::trace_output(dir.path() / "t.txt"));
    capture.add("--record", record::gif_output(sink));
    capture.add("--screenshot", record::screenshot_output(dir.path() / "s.png"));
    record::RunOutcome outcome;
    outcome.stop = pc::StopReason::TickLimit;
    outcome.ticks = 5;
    const record::Capture::Finished f = capture.finish({outcome, pc::tick_due(5)});
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.lines, (std::vector<std::string>{
                           "--record: no frame was presented; no GIF written",
                           "--screenshot: no frame was presented; no PNG written"}));
    EXPECT_TRUE(sink.bytes().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "s.png"));
    EXPECT_EQ(test::read_file(dir.path() / "t.txt"), "end tick=5 limit\n");
}

// A tool's frames make the same GIF through the capture point as through
// the recorder itself.
TEST(Capture, AToolsFramesMakeTheRecordersGif) {
    record::GifMemorySink direct_sink, captured_sink;
    record::GifRecorder direct(direct_sink);
    record::Capture capture;
    capture.add("gif", record::gif_output(captured_sink));
    for (std::uint8_t i = 0; i < 4; ++i) {
        record::ScreenFrame f = frame_of(i, pc::tick_due(i));
        f.pixels[1000 + i] = 200;
        direct.add(f);
        capture.add_frame(f);
    }
    direct.finish(pc::tick_due(4));
    EXPECT_TRUE(capture.finish({{}, pc::tick_due(4)}).ok);
    EXPECT_FALSE(captured_sink.bytes().empty());
    EXPECT_EQ(captured_sink.bytes(), direct_sink.bytes());
}

} // namespace
