// The GIF recorder's timing: one image per present, delays in hundredths
// from the presents' cycles, none below 2, none above what a GIF holds, and
// the total always true.
#include "gif_frames.h"

#include "record/gif_recorder.h"
#include "support/fixture.h"

#include <gif_lib.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

struct Read {
    std::vector<int> delays;
    std::vector<int> widths;
};

Read read_back(const std::filesystem::path& p) {
    Read r;
    int error = 0;
    GifFileType* g = DGifOpenFileName(p.c_str(), &error);
    if (!g) return r;
    if (DGifSlurp(g) == GIF_OK) {
        for (int i = 0; i < g->ImageCount; ++i) {
            GraphicsControlBlock gcb{};
            DGifSavedExtensionToGCB(g, i, &gcb);
            r.delays.push_back(gcb.DelayTime);
            r.widths.push_back(g->SavedImages[i].ImageDesc.Width);
        }
    }
    DGifCloseFile(g, &error);
    return r;
}

record::ScreenFrame frame_at(pc::Cycles c, std::uint8_t colour) {
    record::ScreenFrame f;
    f.pixels.fill(colour);
    for (int i = 0; i < 256; ++i)
        f.palette[3 * i] = static_cast<std::uint8_t>(i);
    f.cycle = c;
    return f;
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint64_t cs(pc::Cycles c) {
    return record::GifRecorder::centiseconds(c);
}

TEST(GifRecorder, ShortDelaysAreRaisedToTwoAndPaidBackByTheOnesAfter) {
    test::TempDir d;
    const auto path = d.path() / "t.gif";
    // Three presents within a hundredth, then one a tick later, then the end.
    const pc::Cycles cycles[] = {0, 1000, 2000, 65536};
    const pc::Cycles end = 10 * 65536;
    {
        record::GifRecorder rec(path);
        std::uint8_t colour = 1;
        for (pc::Cycles c : cycles)
            rec.add(frame_at(c, colour++));
        ASSERT_TRUE(rec.finish(end));
    }
    const Read r = read_back(path);
    ASSERT_EQ(r.delays.size(), 4u);
    // cs(0) = cs(1000) = cs(2000) = 0 and cs(65536) = 5: the first two are
    // raised to 2; the third, due to end at 5, is 1 short of 2 and raised
    // too; the last pays back what the raises took.
    ASSERT_EQ(cs(65536), 5u);
    EXPECT_EQ(r.delays[0], 2);
    EXPECT_EQ(r.delays[1], 2);
    EXPECT_EQ(r.delays[2], 2);
    EXPECT_EQ(r.delays[3], static_cast<int>(cs(end)) - 6);
    long total = 0;
    for (int x : r.delays)
        total += x;
    EXPECT_EQ(total, static_cast<long>(cs(end)));
}

TEST(GifRecorder, AnImageLongerThanAGifDelayIsCarriedOnByUnchangedImages) {
    test::TempDir d;
    const auto path = d.path() / "t.gif";
    // The second present lasts two hours.
    const pc::Cycles end = 65536 + 2 * 3600 * pc::kTimerHz;
    {
        record::GifRecorder rec(path);
        rec.add(frame_at(0, 1));
        rec.add(frame_at(65536, 2));
        ASSERT_TRUE(rec.finish(end));
    }
    const Read r = read_back(path);
    ASSERT_GE(r.delays.size(), 3u);
    long total = 0;
    for (std::size_t i = 0; i < r.delays.size(); ++i) {
        EXPECT_GE(r.delays[i], 2) << i;
        EXPECT_LE(r.delays[i], 65535) << i;
        total += r.delays[i];
        // The images that carry the time change nothing: one pixel.
        if (i >= 2) {
            EXPECT_EQ(r.widths[i], 1) << i;
        }
    }
    EXPECT_EQ(total, static_cast<long>(cs(end)));
    EXPECT_EQ(r.widths[0], 320);
}

// What a viewer shows, image by image, is each frame in RGB: with an index
// free for transparency and without one (all 256 drawn at once), across a
// change of palette, with frames that change nothing, and past the images
// that wait for the colours' order.
TEST(GifRecorder, AViewerShowsEveryFrameInRgb) {
    std::mt19937 rng(9);
    std::vector<record::ScreenFrame> frames;
    record::ScreenFrame f;
    for (std::size_t i = 0; i < f.palette.size(); ++i)
        f.palette[i] = static_cast<std::uint8_t>(rng());
    for (auto& p : f.pixels)
        p = static_cast<std::uint8_t>(rng() % 200);
    frames.push_back(f);
    // A small change in a few colours.
    auto block = [&f](int i) -> std::uint8_t& {
        return f.pixels[static_cast<std::size_t>((120 + i / 16) * 320 + 200 + i % 16)];
    };
    for (int y = 50; y < 60; ++y)
        for (int x = 100; x < 130; ++x)
            f.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(x % 3);
    for (int i = 0; i < 256; ++i)
        block(i) = static_cast<std::uint8_t>(i + 1);
    frames.push_back(f);
    // Every index drawn at once, each over another: none is free.
    for (int i = 0; i < 256; ++i)
        block(i) = static_cast<std::uint8_t>(i);
    frames.push_back(f);
    frames.push_back(f); // nothing changed
    // A new palette, then a change under it.
    for (std::size_t i = 0; i < f.palette.size(); i += 3)
        f.palette[i] ^= 0x5A;
    frames.push_back(f);
    f.pixels[12345] ^= 1;
    frames.push_back(f);
    // Changes over most of the screen, more of them than the pixels that
    // may wait for the colours' order, then small ones written at once.
    const std::size_t big = record::GifRecorder::kEarlyBytes / (2 * 300 * 180) + 4;
    for (std::size_t n = 0; n < big + 20; ++n) {
        const bool wide = n < big;
        const int w = wide ? 300 : 20, h = wide ? 180 : 10;
        const int x = static_cast<int>(rng() % static_cast<unsigned>(320 - w));
        const int y = static_cast<int>(rng() % static_cast<unsigned>(200 - h));
        for (int k = 0; k < 64; ++k)
            f.pixels[static_cast<std::size_t>((y + k % h) * 320 + x + k * 7 % w)] =
                static_cast<std::uint8_t>(rng());
        // The rectangle's corners, so that it spans w x h.
        f.pixels[static_cast<std::size_t>(y * 320 + x)] ^= 1;
        f.pixels[static_cast<std::size_t>((y + h - 1) * 320 + x + w - 1)] ^= 1;
        frames.push_back(f);
    }
    test::TempDir d;
    const auto path = d.path() / "t.gif";
    {
        record::GifRecorder rec(path);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            frames[i].cycle = i * 65536;
            rec.add(frames[i]);
        }
        ASSERT_TRUE(rec.finish(frames.size() * 65536));
    }
    const test::ShownGif shown = test::read_shown_gif(path);
    ASSERT_EQ(shown.error, "");
    ASSERT_EQ(shown.images.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::vector<std::uint8_t> rgb(3 * 64000);
        for (std::size_t p = 0; p < 64000; ++p)
            for (std::size_t c = 0; c < 3; ++c)
                rgb[3 * p + c] = frames[i].palette[3 * frames[i].pixels[p] + c];
        ASSERT_TRUE(shown.images[i].rgb == rgb) << "image " << i;
    }
    // The frame that changed nothing is one pixel; the one after the new
    // palette, the whole screen.
    EXPECT_EQ(shown.images[3].width * shown.images[3].height, 1);
    EXPECT_EQ(shown.images[4].width * shown.images[4].height, 64000);
}

TEST(GifRecorder, NoFrameNoFile) {
    test::TempDir d;
    const auto path = d.path() / "t.gif";
    {
        record::GifRecorder rec(path);
        EXPECT_FALSE(rec.finish(12345));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

// A recording kept in memory is the file's bytes exactly; with no frame
// it holds nothing.
TEST(GifRecorder, InMemoryTheSameBytesAsTheFile) {
    std::vector<record::ScreenFrame> frames;
    for (int i = 0; i < 40; ++i) {
        record::ScreenFrame f = frame_at(static_cast<pc::Cycles>(i) * 65536 + 77 * i, 3);
        for (int k = 0; k <= i; ++k)
            f.pixels[static_cast<std::size_t>((k * 53 + i * 7) % 64000)] =
                static_cast<std::uint8_t>(k + i);
        if (i == 30) f.palette[5] ^= 0x40; // a palette change on the way
        frames.push_back(f);
    }
    const pc::Cycles end = 41 * 65536;
    test::TempDir d;
    const auto path = d.path() / "t.gif";
    {
        record::GifRecorder rec(path);
        for (const auto& f : frames)
            rec.add(f);
        ASSERT_TRUE(rec.finish(end));
    }
    record::GifMemorySink memory;
    {
        record::GifRecorder rec(memory);
        for (const auto& f : frames)
            rec.add(f);
        ASSERT_TRUE(rec.finish(end));
    }
    EXPECT_EQ(memory.bytes(), file_bytes(path));
    ASSERT_GT(memory.bytes().size(), 6u);
    EXPECT_EQ(std::string(memory.bytes().begin(), memory.bytes().begin() + 6), "GIF89a");
    EXPECT_EQ(memory.bytes().back(), 0x3B);

    record::GifMemorySink none;
    record::GifRecorder rec(none);
    EXPECT_FALSE(rec.finish(end));
    EXPECT_TRUE(none.bytes().empty());
}

TEST(OutputFile, AFolderInTheWayIsRefusedAtOnce) {
    test::TempDir d;
    std::filesystem::create_directory(d.path() / "taken");
    EXPECT_THROW(record::OutputFile(d.path() / "taken"), record::OutputError);
    EXPECT_THROW(record::OutputFile(d.path() / "missing" / "x"), record::OutputError);
    record::OutputFile ok(d.path() / "fine.txt");
    std::fputs("x", ok.stream());
    ok.commit();
    EXPECT_TRUE(std::filesystem::exists(d.path() / "fine.txt"));
}

} // namespace
