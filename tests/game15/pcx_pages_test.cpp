// Pictures as pages of the game's block, on the screen, and missing files.
#include "support/act_writer.h"
#include "support/fixture.h"
#include "support/pcx_writer.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace game15;
using test::Bytes;

// Fill value for the game's block. Bytes that still hold it after a call count as not written.
constexpr std::uint8_t kUntouched = 0x5A;

// Starts the game, puts a known picture in back.pcx and marks the whole block, so each test can
// tell which bytes a call wrote.
class PcxPages : public test::MachineTest {
  protected:
    Bytes pixels = test::background_pixels();

    void SetUp() override {
        // Has to come first, because game_block() looks up the block by the handle in XMS_xp.
        ASSERT_EQ(run([] { into_game(500); }), std::nullopt);
        dir_.write("back.pcx", test::pcx_picture(pixels, 320, 200, test::test_palette()));
        std::fill(game_block().begin(), game_block().end(), kUntouched);
        // Set after into_game, so presents counts only what the test itself puts on the screen.
        m().set_present_observer([this] { ++presents; });
    }
    std::vector<std::uint8_t>& game_block() { return block(XMS_xp); }
    // The range runs from "from" up to but not including "to". An empty range counts as untouched.
    bool block_untouched(std::size_t from, std::size_t to) {
        return std::all_of(game_block().begin() + static_cast<std::ptrdiff_t>(from),
                           game_block().begin() + static_cast<std::ptrdiff_t>(to),
                           [](std::uint8_t b) { return b == kUntouched; });
    }
    Bytes page(std::size_t n) {
        const auto start = game_block().begin() + static_cast<std::ptrdiff_t>(n * 64000);
        return Bytes(start, start + 64000);
    }
    Bytes screen() const { return Bytes(ScrBuf, ScrBuf + kScreenBytes); }
    // Reads the memory Scr points to, while screen() reads the ScrBuf work buffer. Comparing both
    // shows how far a picture got.
    Bytes video() const {
        const std::uint8_t* v = pc::far_to_host(Scr, kScreenBytes);
        return Bytes(v, v + kScreenBytes);
    }
    int presents = 0;
};

TEST_F(PcxPages, Pcx2xmsWritesExactlyItsPage) {
    // 500 KB: eight pages, the last one ending exactly at the block's end.
    const std::size_t size = game_block().size();
    // 500 * 1024 = 512000 = 8 * 64000, so page 7 covers 448000 to 511999 and no bytes are left
    // over.
    ASSERT_EQ(size, 8u * 64000);
    for (const std::size_t n : {0, 1, 7}) {
        SCOPED_TRACE(n);
        // Wipes the page written by the previous round, which would otherwise fail the untouched
        // checks.
        std::fill(game_block().begin(), game_block().end(), kUntouched);
        ASSERT_EQ(run([n] { pcx2xms("back.pcx", static_cast<int>(n)); }), std::nullopt);
        EXPECT_EQ(page(n), pixels);
        EXPECT_TRUE(block_untouched(0, n * 64000));
        EXPECT_TRUE(block_untouched((n + 1) * 64000, size));
        // ScrBuf keeps the picture; the screen is not touched.
        EXPECT_EQ(screen(), pixels);
        EXPECT_EQ(presents, 0);
    }
}

TEST_F(PcxPages, APageOutsideTheBlockIsRefusedByTheDriverAndIgnored) {
    // Page 8 would begin at 512000, the first offset past the block, and page -1 would begin
    // before it.
    for (const int n : {8, 9, -1}) {
        SCOPED_TRACE(n);
        // Cleared so that the picture found in ScrBuf below must come from this call: the file is
        // decoded even though the move into the block is refused.
        std::memset(ScrBuf, 0, kScreenBytes);
        ASSERT_EQ(run([n] { pcx2xms("back.pcx", n); }), std::nullopt);
        EXPECT_TRUE(block_untouched(0, game_block().size()));
        EXPECT_EQ(xms_error, 0xA6); // invalid destination offset
        EXPECT_EQ(screen(), pixels);
    }
}

TEST_F(PcxPages, PageZeroAndTheActsLeaveEachOtherIntact) {
    const Bytes act = test::act_file({test::solid_frame(6, 5, 4, 2), test::solid_frame(3, 3, 9)});
    // The data to look for in the block is the file without its first 128 bytes.
    const Bytes act_data(act.begin() + 128, act.end());
    dir_.write("z0.act", act);
    auto act_intact = [&] {
        // Act 0 lies at offset 100000. Page 0 ends at 64000 and stays clear of it, but page 1
        // would reach 127999 and overlap.
        return std::equal(act_data.begin(), act_data.end(), game_block().begin() + 100000);
    };

    // Acts first, then the picture.
    ASSERT_EQ(run([] { act2xms("z0.act", 0); }), std::nullopt);
    ASSERT_EQ(run([] { pcx2xms("back.pcx", 0); }), std::nullopt);
    EXPECT_EQ(page(0), pixels);
    EXPECT_TRUE(act_intact());
    EXPECT_TRUE(block_untouched(64000, 100000));

    // The picture first, then an act after the first one.
    std::fill(game_block().begin(), game_block().end(), kUntouched);
    ASSERT_EQ(run([] { pcx2xms("back.pcx", 0); }), std::nullopt);
    // Act 1 is looked up through act_IDX[1].lct rather than at a fixed offset. Everything from the
    // end of page 0 up to it must stay marked, so loading it may not write where act 0 would lie.
    ASSERT_EQ(run([] { act2xms("z0.act", 1); }), std::nullopt);
    EXPECT_EQ(page(0), pixels);
    EXPECT_TRUE(std::equal(act_data.begin(), act_data.end(),
                           game_block().begin() + static_cast<std::ptrdiff_t>(act_IDX[1].lct)));
    EXPECT_TRUE(block_untouched(64000, act_IDX[1].lct));
}

TEST_F(PcxPages, Pcx2bufLeavesThePictureInScrBufOnly) {
    // Compared after the call to show that decoding leaves the VGA state alone, palette included
    // in the picture file or not.
    const std::uint64_t generation = m().vga().generation();
    ASSERT_EQ(run([] { pcx2buf("back.pcx"); }), std::nullopt);
    EXPECT_EQ(screen(), pixels);
    EXPECT_EQ(video(), Bytes(kScreenBytes, 0));
    EXPECT_EQ(m().vga().generation(), generation);
    EXPECT_EQ(presents, 0);
    EXPECT_TRUE(block_untouched(0, game_block().size()));
}

// Records every move the XMS driver is asked for, then hands the call on.
struct XmsSpy {
    // Static, because entry is called as a plain function and has no object to keep state in.
    static inline pc::FarPtr driver = 0;
    static inline std::vector<XMSMOVE> moves;
    static void entry(pc::Regs& r) {
        // AH = 0Bh is the XMS call that moves a block, with DS:SI pointing at its move record. The
        // record is copied, since the caller may reuse it for the next move.
        if (r.ah() == 0x0B) {
            XMSMOVE mv;
            std::memcpy(&mv, pc::far_to_host(pc::make_far(r.ds, r.si), sizeof mv), sizeof mv);
            moves.push_back(mv);
        }
        pc::machine().call(driver, r);
    }
    static void install() {
        moves.clear();
        // The real driver must be saved before xms_function is replaced, or entry would end up
        // calling itself.
        driver = xms_function;
        xms_function = pc::machine().code_address(entry, pc::kProgramCodeSeg);
    }
};

TEST_F(PcxPages, Load320BringsAPageBackRowByRowAndShowsIt) {
    ASSERT_EQ(run([] { pcx2xms("back.pcx", 2); }), std::nullopt);
    std::memset(ScrBuf, 0, kScreenBytes);
    // Installed after pcx2xms has filled page 2, so only the moves made by load_320 are recorded.
    XmsSpy::install();
    load_320(2);
    EXPECT_EQ(screen(), pixels);
    EXPECT_EQ(video(), pixels);
    EXPECT_EQ(presents, 1);
    ASSERT_EQ(XmsSpy::moves.size(), 200u);
    for (std::uint32_t i = 0; i < 200; ++i) {
        // Copies of the packed members: gtest takes its arguments by reference.
        const XMSMOVE& mv = XmsSpy::moves[i];
        const std::uint32_t length = mv.length, source = mv.sourceoffset, dest = mv.destoffset;
        const std::uint16_t source_handle = mv.sourcehandle, dest_handle = mv.desthandle;
        EXPECT_EQ(length, 320u);
        EXPECT_EQ(source_handle, XMS_xp);
        // Page 2 starts at 128000. The last row, i = 199, is read from 191680 and ends at 192000.
        EXPECT_EQ(source, 2 * 64000 + i * 320);
        // In an XMS move, handle 0 means that the offset is a far pointer into conventional
        // memory.
        EXPECT_EQ(dest_handle, 0);
        // Compared as linear addresses, because different segment and offset pairs can name the
        // same byte.
        EXPECT_EQ(pc::linear(dest), pc::linear(ScrBuf_far) + i * 320);
    }
}

TEST_F(PcxPages, Load320OfAnotherPageReplacesTheScreen) {
    ASSERT_EQ(run([] { pcx2xms("back.pcx", 0); }), std::nullopt);
    Bytes other = pixels;
    std::reverse(other.begin(), other.end());
    dir_.write("other.pcx", test::pcx_picture(other, 320, 200, test::test_palette()));
    ASSERT_EQ(run([] { pcx2xms("other.pcx", 1); }), std::nullopt);
    // ScrBuf still holds the other picture from the last pcx2xms, so seeing the first one proves
    // it was read back from the block.
    load_320(0);
    EXPECT_EQ(video(), pixels);
    load_320(1);
    EXPECT_EQ(screen(), other);
    EXPECT_EQ(video(), other);
    EXPECT_EQ(presents, 2);
}

// What the console already holds once into_game has run. The expected log below starts with it.
constexpr const char* kStatusLine = "       OK!  XMS ! \n";
constexpr const char* kNotFound = "\n       File Not Find File !!\n";

class PcxMissing : public test::MachineTest {
  protected:
    // Wraps both loaders in one signature, so the case table can hold either as a plain function
    // pointer.
    static void load_page(const char* name) { pcx2xms(name, 0); }
    static void load_buf(const char* name) { pcx2buf(name); }
};

TEST_F(PcxMissing, AfterStartUpTheGameStateIsGivenBackFirst) {
    struct Case {
        const char* what;
        void (*load)(const char*);
        bool directory;
        const char* reason; // the line on the diagnostics, after the console text
    };
    const Case cases[] = {
        {"pcx2xms, no file", load_page, false,
         "back.pcx: cannot be opened (No such file or directory)"},
        {"pcx2buf, no file", load_buf, false,
         "back.pcx: cannot be opened (No such file or directory)"},
        {"pcx2xms, a directory", load_page, true, "back.pcx: cannot be opened (Is a directory)"},
        {"pcx2buf, a directory", load_buf, true, "back.pcx: cannot be opened (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot({});
        if (c.directory) std::filesystem::create_directory(dir_.path() / "back.pcx");
        // Read before into_game hooks them, as these are the vectors the failing load must give
        // back.
        const pc::FarPtr int9 = pc::getvect(9), int1c = pc::getvect(0x1C);
        ASSERT_EQ(run([] { into_game(500); }), std::nullopt);
        // Makes sure interrupt 9 really was hooked. Without this, the comparison after the exit
        // would prove nothing.
        ASSERT_NE(pc::getvect(9), int9);
        // Console and diagnostics into one log, to see their order.
        std::string log = console();
        // Console text is added as it comes, while each diagnostic line ends in "|", so the log
        // shows that the message is printed before the reason.
        m().set_console([&](std::string_view t) { log.append(t); });
        m().set_diagnostics([&](std::string_view t) { log.append(t).append("|\n"); });
        const std::optional<int> status = run([&] { c.load("back.pcx"); });
        EXPECT_EQ(status, 255);
        EXPECT_EQ(log, kStatusLine + std::string(kNotFound) + c.reason + "|\n");
        EXPECT_EQ(pc::getvect(9), int9);
        EXPECT_EQ(pc::getvect(0x1C), int1c);
        // Mode 03h is the 80-column text mode, so the user is not left in graphics after the exit.
        EXPECT_EQ(m().vga().mode(), 0x03);
        EXPECT_TRUE(m().xms().live_handles().empty());
        EXPECT_FALSE(game_started);
        if (c.directory) std::filesystem::remove(dir_.path() / "back.pcx");
    }
}

// into_game never runs here, so the vectors and the video mode must simply stay as they were, and
// the console holds no status line.
TEST_F(PcxMissing, BeforeStartUpOnlyTheMessageAndTheStatus) {
    const pc::FarPtr int9 = pc::getvect(9);
    EXPECT_EQ(run([] { pcx2buf("nothere.pcx"); }), 255);
    EXPECT_EQ(console(), kNotFound);
    EXPECT_EQ(diagnostics(), std::vector<std::string>{
                                 "nothere.pcx: cannot be opened (No such file or directory)"});
    EXPECT_EQ(pc::getvect(9), int9);
    EXPECT_EQ(m().vga().mode(), 0x03);
}

} // namespace
