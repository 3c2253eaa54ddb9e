/*
 * Checks how act2xms loads act files into the extended-memory block: where each act lands, what
 * goes into act_IDX, Fcnt and _Size, and how a bad file ends the program. ActLoading starts a game
 * with a 500 KB block, and the tests load files through run, which yields no value when the loader
 * returns and the exit status when it ends the program. Loads share the cursor xms_ptr, so
 * expected offsets depend on the order of loads.
 */
#include "support/act_writer.h"
#include "support/fixture.h"

#include <sys/stat.h>

namespace {

using namespace game15;
using test::act_file;
using test::solid_frame;
using test::TestFrame;

TEST(StoredLength, LowFourBitsClearedPlusSixteen) {
    // A size already divisible by 16 still grows by 16: 10016 becomes 10032 and 0 becomes 16,
    // while 10001 drops to 10000 and then gives 10016.
    const std::pair<std::uint32_t, std::uint32_t> table[] = {
        {10000, 10016}, {10001, 10016}, {10015, 10016}, {10016, 10032}, {0, 16}, {63999, 64000}};
    for (auto [data, stored] : table) EXPECT_EQ(stored_length(data), stored) << data;
}

class ActLoading : public test::MachineTest {
protected:
    void SetUp() override {
        ASSERT_EQ(run([] { into_game(500); }), std::nullopt);
    }
    // An act file whose data is exactly `data_size` bytes: one frame, the
    // rest padding inside its block.
    std::vector<std::uint8_t> act_of_size(std::size_t data_size, std::uint8_t colour = 3) {
        TestFrame f = solid_frame(4, 4, colour);
        // A block takes 71 bytes besides its pixels and the image 4 x 4 = 16, so 95 asks for 8
        // bytes of padding. A data_size under 87 would wrap around, the subtraction being
        // unsigned.
        f.padding = data_size - (71 + 16);
        return act_file({f});
    }
    std::vector<std::uint8_t>& game_block() { return block(XMS_xp); }
};

TEST_F(ActLoading, SevenActsBackToBackFrom100000) {
    const char* names[] = {"z0.act", "z1.act", "z2.act", "z3.act", "z4.act", "zz.act", "z5.act"};
    const std::size_t sizes[] = {10000, 10001, 10015, 10016, 200, 95, 4000};
    std::uint32_t expect_at = 100000;
    // Each act starts where the previous stored length ended: 10000 bytes are stored as 10016, so
    // the second act is expected at 110016 and, after another 10016, the third at 120032.
    for (int a = 0; a < 7; ++a) {
        const auto file = act_of_size(sizes[a], static_cast<std::uint8_t>(a + 1));
        dir_.write(names[a], file);
        ASSERT_EQ(run([&] { act2xms(names[a], a); }), std::nullopt) << names[a];
        EXPECT_EQ(act_IDX[a].lct, expect_at) << names[a];
        EXPECT_EQ(act_IDX[a].siz, stored_length(static_cast<std::uint32_t>(sizes[a])));
        EXPECT_EQ(Fcnt[a], 1);
        // The block holds the file's act data, byte for byte.
        EXPECT_TRUE(std::equal(file.begin() + 128, file.end(), game_block().begin() + expect_at))
            << names[a];
        expect_at += act_IDX[a].siz;
        EXPECT_EQ(xms_ptr, expect_at);
    }
    EXPECT_EQ(console(), "       OK!  XMS ! \n");
}

TEST_F(ActLoading, HeaderWordsGoToTheTables) {
    std::vector<TestFrame> frames;
    for (int i = 0; i < 5; ++i) frames.push_back(solid_frame(static_cast<std::uint8_t>(i + 1), 3, 9));
    auto file = act_file(frames, -1, 0x5555);
    // Unused size words are stored all the same.
    file[2 * 49] = 0x34;
    file[2 * 49 + 1] = 0x12;
    dir_.write("a.act", file);
    ASSERT_EQ(run([] { act2xms("a.act", 7); }), std::nullopt);
    EXPECT_EQ(Fcnt[7], 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(_Size[7][i], 71 + (i + 1) * 3);
    EXPECT_EQ(_Size[7][5], 0);
    // Word 49 is bytes 98 and 99 of the file, low byte first, so 0x34 and 0x12 read back as 0x1234
    // although the act has only five frames.
    EXPECT_EQ(_Size[7][49], 0x1234);
    // Buf2nd holds the act data after the load.
    EXPECT_TRUE(std::equal(file.begin() + 128, file.end(), Buf2nd));
}

TEST_F(ActLoading, FilesAtTheLimitsLoad) {
    // 50 frames (word 63 = 49), repeat count 30, a 20071-byte block (a
    // 200 x 100 image), and 63999 bytes of data: all still accepted.
    std::vector<TestFrame> fifty(50, solid_frame(2, 2, 5, 30));
    TestFrame big = solid_frame(200, 100, 6);
    std::vector<TestFrame> full(3, solid_frame(200, 100, 7));
    full.push_back(solid_frame(60, 60, 8));
    // Three 20071-byte blocks and the 3671 bytes of the 60 x 60 frame make 63884, so 115 bytes of
    // padding reach 63999 exactly.
    full[3].padding = 63999 - 3 * 20071 - (71 + 3600);
    struct Case {
        const char* what;
        std::vector<TestFrame> frames;
        int frames_expected;
        std::uint16_t first_size;
    };
    const Case cases[] = {
        {"50 frames of repeat 30", fifty, 50, 75},
        {"a 20071-byte block", {big}, 1, 20071},
        {"63999 bytes of data", full, 4, 20071},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = act_file(c.frames);
        dir_.write("edge.act", file);
        ASSERT_EQ(run([] { act2xms("edge.act", 9); }), std::nullopt);
        EXPECT_EQ(Fcnt[9], c.frames_expected);
        EXPECT_EQ(_Size[9][0], c.first_size);
        EXPECT_EQ(act_IDX[9].siz, stored_length(static_cast<std::uint32_t>(file.size() - 128)));
        EXPECT_TRUE(diagnostics().empty());
    }
}

TEST_F(ActLoading, WordsFiftyToSixtyTwoChangeNothing) {
    const std::vector<TestFrame> frames = {solid_frame(3, 3, 4, 2), solid_frame(2, 5, 6)};
    dir_.write("plain.act", act_file(frames, -1, 0));
    dir_.write("noisy.act", act_file(frames, -1, 0xFFFF));
    ASSERT_EQ(run([] { act2xms("plain.act", 1); }), std::nullopt);
    ASSERT_EQ(run([] { act2xms("noisy.act", 2); }), std::nullopt);
    EXPECT_EQ(Fcnt[1], Fcnt[2]);
    EXPECT_EQ(act_IDX[1].siz, act_IDX[2].siz);
    EXPECT_TRUE(std::equal(_Size[1], _Size[1] + kMaxFrames, _Size[2]));
    // The two frames make 80 + 81 = 161 bytes, stored as 176, so the comparison also covers the 15
    // bytes that rounding added.
    EXPECT_TRUE(std::equal(game_block().begin() + act_IDX[1].lct,
                           game_block().begin() + act_IDX[1].lct + act_IDX[1].siz,
                           game_block().begin() + act_IDX[2].lct));
}

// Word 63 holds the index of the last frame, so the count is one more: 0 gives one frame, and 49
// gives the full 50.
TEST_F(ActLoading, WordSixtyThreeZeroIsOneFrame) {
    dir_.write("one.act", act_file({solid_frame(2, 2, 1)}, 0));
    ASSERT_EQ(run([] { act2xms("one.act", 0); }), std::nullopt);
    EXPECT_EQ(Fcnt[0], 1);
}

TEST_F(ActLoading, ReloadingAnActNumberTakesNewSpaceAndKeepsTheOldCopy) {
    dir_.write("first.act", act_of_size(200, 1));
    dir_.write("second.act", act_of_size(300, 2));
    ASSERT_EQ(run([] { act2xms("first.act", 0); }), std::nullopt);
    const index_type old = act_IDX[0];
    const std::vector<std::uint8_t> old_bytes(game_block().begin() + old.lct,
                                              game_block().begin() + old.lct + old.siz);
    ASSERT_EQ(run([] { act2xms("second.act", 0); }), std::nullopt);
    EXPECT_EQ(act_IDX[0].lct, old.lct + old.siz);
    EXPECT_EQ(act_IDX[0].siz, stored_length(300));
    // 200 bytes are stored as 208 and 300 as 304, so the cursor ends 512 bytes past the first
    // act's start: the reload gives no space back.
    EXPECT_EQ(xms_ptr, old.lct + old.siz + act_IDX[0].siz);
    EXPECT_TRUE(std::equal(old_bytes.begin(), old_bytes.end(), game_block().begin() + old.lct));
}

// Every way a file can break what the tables and buffers can hold, each
// refused as a file that cannot be opened: the shutdown, the console text,
// status 255, one diagnostic line naming the file, and nothing loaded.
struct Malformed {
    const char* what;
    std::function<std::vector<std::uint8_t>()> make;
    const char* says; // part of the diagnostic
};

// Takes the file by value and overwrites one header word, low byte first, leaving the blocks as
// they were, so that header and data disagree.
std::vector<std::uint8_t> with_word(std::vector<std::uint8_t> f, int word, std::uint16_t v) {
    f[2 * word] = static_cast<std::uint8_t>(v);
    f[2 * word + 1] = static_cast<std::uint8_t>(v >> 8);
    return f;
}

// In the rows built by with_word a size word contradicts the data: 120 is too small for 71 + 10 x
// 10 = 171 bytes, and 200 after a 75-byte block reaches 275 where the data has 150.
const Malformed kMalformed[] = {
    {"empty file", [] { return std::vector<std::uint8_t>{}; }, "shorter than the 128-byte header"},
    {"127 bytes", [] { return std::vector<std::uint8_t>(127, 0); }, "shorter than the 128-byte header"},
    {"data over 63999 bytes",
     [] {
         // Three blocks of 71 + 10000 bytes make 30213; the padding brings the data to 64000, one
         // byte over the limit.
         TestFrame f = solid_frame(100, 100, 1);
         std::vector<TestFrame> fr(3, f);
         fr[0].padding = 64000 - 3 * 10071;
         return act_file(fr);
     },
     "more than 63999"},
    {"word 63 above 49", [] { return act_file({solid_frame(2, 2, 1)}, 50); }, "that is 51 frames, more than 50"},
    {"block smaller than its image",
     [] { return with_word(act_file({solid_frame(10, 10, 1), solid_frame(2, 2, 1)}), 0, 120); },
     "cannot hold its 10 x 10 image"},
    {"block below the minimum", [] { return with_word(act_file({solid_frame(0, 0, 1)}), 0, 60); },
     "below the 71-byte minimum"},
    {"block above 20071",
     [] {
         TestFrame f = solid_frame(100, 200, 1);
         f.padding = 1;
         return act_file({f});
     },
     "above 20071"},
    {"sizes past the act data",
     [] { return with_word(act_file({solid_frame(2, 2, 1), solid_frame(2, 2, 1)}), 1, 200); },
     "runs past"},
    {"more frames declared than present",
     [] { return act_file({solid_frame(2, 2, 1)}, 3); }, "frame 1"},
    {"repeat count above 30", [] { return act_file({solid_frame(2, 2, 1, 31)}); },
     "repeat count 31"},
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.what; }

class MalformedAct : public ActLoading, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedAct, IsRefusedLikeAMissingFile) {
    const Malformed& c = GetParam();
    dir_.write("z0.act", c.make());
    // Kept from before the call, because the shutdown is expected to free the block and the test
    // must still be able to ask for it by its handle.
    const std::uint16_t handle = XMS_xp;
    const std::uint32_t cursor = xms_ptr;
    // Known values from 1000 to 1049 fill the act's size row, so a loader that copied the header
    // before checking it would be caught.
    for (int f = 0; f < kMaxFrames; ++f) _Size[0][f] = static_cast<std::uint16_t>(1000 + f);
    EXPECT_EQ(run([] { act2xms("z0.act", 0); }), 255);
    for (int f = 0; f < kMaxFrames; ++f) EXPECT_EQ(_Size[0][f], 1000 + f) << f;
    EXPECT_EQ(console(), "       OK!  XMS ! \n ACT file error !!! ");
    ASSERT_EQ(diagnostics().size(), 1u);
    EXPECT_NE(diagnostics()[0].find("z0.act: "), std::string::npos) << diagnostics()[0];
    EXPECT_NE(diagnostics()[0].find(c.says), std::string::npos) << diagnostics()[0];
    EXPECT_EQ(Fcnt[0], 0);
    EXPECT_EQ(act_IDX[0].siz, 0);
    EXPECT_EQ(xms_ptr, cursor);
    // The game state was given back before the message.
    EXPECT_EQ(m().vga().mode(), 0x03);
    EXPECT_EQ(m().xms().block(handle), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedAct, ::testing::ValuesIn(kMalformed), [](const auto& info) {
    std::string n = info.param.what;
    // GoogleTest allows only letters, digits and underscores in these names, so "127 bytes"
    // becomes 127_bytes. The cast keeps isalnum defined for negative char values.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(ActLoading, AnActThatDoesNotFitTheBlockIsRefused) {
    // 500 KB hold 412000 bytes of acts from 100000: six of 63999 data bytes
    // (64000 stored) fit, the seventh does not.
    TestFrame f = solid_frame(100, 100, 1);
    std::vector<TestFrame> fr(6, f);
    fr[0].padding = 63999 - 6 * 10071;
    dir_.write("big.act", act_file(fr));
    for (int a = 0; a < 6; ++a) ASSERT_EQ(run([&] { act2xms("big.act", a); }), std::nullopt) << a;
    // Six acts take 384000 of the 412000 bytes; the 28000 left cannot hold another 64000.
    EXPECT_EQ(run([] { act2xms("big.act", 6); }), 255);
    ASSERT_EQ(diagnostics().size(), 1u);
    EXPECT_NE(diagnostics()[0].find("does not fit"), std::string::npos);
    EXPECT_EQ(Fcnt[6], 0);
}

TEST_F(ActLoading, AMissingFileOrANonRegularOneEndsWithStatus255) {
    std::filesystem::create_directory(dir_.path() / "dir.act");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // loader that simply opened it would hang.
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo.act").c_str(), 0600), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"missing.act", "missing.act: cannot be opened (No such file or directory)"},
        {"dir.act", "dir.act: cannot be opened (Is a directory)"},
        {"fifo.act", "fifo.act: cannot be opened (Not a regular file)"},
    };
    for (const auto& [file, reason] : cases) {
        // A plain copy for the lambda below: before C++20 a structured binding cannot be captured.
        const char* name = file;
        // Each refusal shuts the game down, so it has to be started again before the next case,
        // with a new block and newly saved vectors.
        SetUp();
        const std::uint16_t handle = XMS_xp;
        const pc::FarPtr v9 = OLD_KEY, v1c = OLD_TIMER;
        EXPECT_EQ(run([&] { act2xms(name, 0); }), 255) << name;
        ASSERT_FALSE(diagnostics().empty());
        EXPECT_EQ(diagnostics().back(), reason);
        EXPECT_EQ(m().vga().mode(), 0x03);
        EXPECT_EQ(pc::getvect(9), v9);
        EXPECT_EQ(pc::getvect(0x1C), v1c);
        EXPECT_EQ(m().xms().block(handle), nullptr);
    }
}

TEST_F(ActLoading, ALoaderBeforeStartUpEndsAtOnceWithNothingToGiveBack) {
    boot({});
    dir_.write("z0.act", act_file({solid_frame(2, 2, 1)}));
    const pc::FarPtr v9 = pc::getvect(9);
    // The first 0x500 bytes hold the interrupt vectors and, from 0x400, the BIOS data. A shutdown
    // that put back vectors it had never saved would change them.
    const std::vector<std::uint8_t> low(m().memory().data(), m().memory().data() + 0x500);
    for (const char* name : {"nothing.act", "z0.act"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run([&] { act2xms(name, 0); }), 255);
        EXPECT_EQ(console(), " ACT file error !!! ");
        EXPECT_EQ(pc::getvect(9), v9);
        EXPECT_EQ(m().vga().mode(), 0x03);
        // Neither the vectors nor the BIOS data were written over.
        EXPECT_TRUE(std::equal(low.begin(), low.end(), m().memory().data()));
        EXPECT_EQ(Fcnt[0], 0);
        // v9 and low are read once before the loop, so the second pass also relies on each boot
        // setting up the same low memory.
        boot({});
    }
}

TEST_F(ActLoading, AnExistingFileBeforeStartUpSaysThereIsNoBlock) {
    boot({});
    dir_.write("z0.act", act_file({solid_frame(2, 2, 1)}));
    // The file is found and well formed here, so the diagnostic has to give the missing block as
    // the reason.
    EXPECT_EQ(run([] { act2xms("z0.act", 0); }), 255);
    ASSERT_EQ(diagnostics().size(), 1u);
    EXPECT_EQ(diagnostics()[0], "z0.act: there is no extended-memory block (the game is not started)");
}

} // namespace
