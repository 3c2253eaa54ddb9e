// The demo's start-up failures in-process: once the game state is started,
// every failure gives the machine back (both vectors, then text mode, then
// the block) before its message, and nothing after it is loaded.
#include "i3/i3.h"
#include "support/demo_data.h"
#include "support/fixture.h"

namespace {

using namespace game15;

// What the machine looked like at the two last steps of the shutdown.
struct Seen {
    // Each default fails the checks below, so a probe that never fires cannot pass a test by
    // accident.
    bool mode_set = false;
    bool vectors_back_at_mode_set = false;
    bool block_alive_at_mode_set = false;
    bool freed = false;
    std::uint8_t mode_at_free = 0;
    std::string console_at_free;
};

Seen g_seen;
// The first two are the handlers the probes chain to. g_entry is learnt when the program asks for
// the XMS entry point, and the last two are the vectors expected back after shutdown.
pc::FarPtr g_bios10 = 0, g_bios2f = 0, g_entry = 0, g_v9 = 0, g_v1c = 0;
std::uint16_t g_handle = 0;
const std::string* g_console = nullptr;

// Masking AL with 0x7F drops the keep-memory bit, so 0x83 counts as mode 3 too. The state is
// sampled before chaining, while the old mode is still set, and a later matching call overwrites
// an earlier one.
void probe10(pc::Regs& r) {
    if (r.ah() == 0x00 && (r.al() & 0x7F) == 0x03 && game_started == false) {
        g_seen.mode_set = true;
        g_seen.vectors_back_at_mode_set = pc::getvect(9) == g_v9 && pc::getvect(0x1C) == g_v1c;
        g_seen.block_alive_at_mode_set = pc::machine().xms().block(g_handle) != nullptr;
    }
    pc::call_far(g_bios10, r);
}

// A free (0x0A) is sampled before the real call, while the block still exists. An allocation
// (0x09) is read after it, since DX holds the handle only on return. AH is copied first because
// the call puts its result in AX.
void probe_entry(pc::Regs& r) {
    const std::uint8_t function = r.ah();
    if (function == 0x0A) {
        g_seen.freed = true;
        g_seen.mode_at_free = pc::machine().vga().mode();
        g_seen.console_at_free = *g_console;
    }
    pc::call_far(g_entry, r);
    if (function == 0x09 && r.ax == 1) g_handle = r.dx;
}

// Lets the real handler answer the entry point query, then swaps ES:BX for probe_entry, so the
// program's later XMS calls pass through it.
void probe2f(pc::Regs& r) {
    const bool entry_query = r.ax == 0x4310;
    pc::call_far(g_bios2f, r);
    if (entry_query) {
        g_entry = pc::make_far(r.es, r.bx);
        const pc::FarPtr p = pc::machine().code_address(probe_entry, pc::kBiosCodeSeg);
        r.es = pc::far_segment(p);
        r.bx = pc::far_offset(p);
    }
}

class DemoStartUp : public test::MachineTest {
protected:
    // The vectors must be read before the probes go in, or each probe would chain to itself. The
    // globals outlive a test, so they are reset here.
    void SetUp() override {
        test::write_demo(dir_.path());
        g_seen = {};
        g_handle = 0;
        g_console = &console();
        g_v9 = pc::getvect(9);
        g_v1c = pc::getvect(0x1C);
        g_bios10 = pc::getvect(0x10);
        g_bios2f = pc::getvect(0x2F);
        pc::setvect(0x10, m().code_address(probe10, pc::kBiosCodeSeg));
        pc::setvect(0x2F, m().code_address(probe2f, pc::kBiosCodeSeg));
    }
    // Two samples prove the order: at the mode set the vectors are back and the block is alive,
    // and at the free the mode is already 3.
    void expect_given_back_in_order(const std::string& message) {
        EXPECT_TRUE(g_seen.mode_set);
        EXPECT_TRUE(g_seen.vectors_back_at_mode_set);
        EXPECT_TRUE(g_seen.block_alive_at_mode_set);
        EXPECT_TRUE(g_seen.freed);
        EXPECT_EQ(g_seen.mode_at_free, 0x03);
        // The message comes after the whole shutdown.
        EXPECT_EQ(g_seen.console_at_free, "       OK!  XMS ! \n");
        EXPECT_EQ(console(), "       OK!  XMS ! \n" + message);
        EXPECT_EQ(m().vga().mode(), 0x03);
        EXPECT_EQ(pc::getvect(9), g_v9);
        EXPECT_EQ(pc::getvect(0x1C), g_v1c);
        EXPECT_TRUE(m().xms().live_handles().empty());
    }
};

TEST_F(DemoStartUp, AMissingPictureGivesTheMachineBackThenSaysSo) {
    std::filesystem::remove(dir_.path() / "back.pcx");
    EXPECT_EQ(run([] { i3::main(); }), 255);
    expect_given_back_in_order("\n       File Not Find File !!\n");
    EXPECT_EQ(Fcnt[0], 0);
}

TEST_F(DemoStartUp, AMissingActFileStopsTheLoadsThere) {
    std::filesystem::remove(dir_.path() / "z3.act");
    EXPECT_EQ(run([] { i3::main(); }), 255);
    expect_given_back_in_order(" ACT file error !!! ");
    // Expected counts are 2, 6 and 3 for entries 0, 1 and 2.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(Fcnt[a], a == 1 ? 6 : (a == 0 ? 2 : 3)) << a;
    // No later file of the start-up order was loaded.
    for (int a = 3; a < 7; ++a) EXPECT_EQ(Fcnt[a], 0) << a;
}

TEST_F(DemoStartUp, ADirectoryInPlaceOfAnActFileIsAMissingFile) {
    // The file has to go first, as a directory cannot be created over it.
    std::filesystem::remove(dir_.path() / "z1.act");
    std::filesystem::create_directory(dir_.path() / "z1.act");
    EXPECT_EQ(run([] { i3::main(); }), 255);
    expect_given_back_in_order(" ACT file error !!! ");
    EXPECT_EQ(Fcnt[2], 0);
}

TEST_F(DemoStartUp, TheNormalEndShutsDownTheSameWay) {
    // Escape at tick 3, released; a key once the ending is over.
    const pc::KeyDef* esc = pc::key_by_name("esc");
    const pc::KeyDef* a = pc::key_by_name("a");
    m().keyboard().key_down(pc::tick_due(3), *esc);
    m().keyboard().key_up(pc::tick_due(4), *esc);
    m().keyboard().key_down(pc::tick_due(40), *a);
    EXPECT_EQ(run([] { i3::main(); }), std::nullopt);
    EXPECT_TRUE(g_seen.vectors_back_at_mode_set);
    EXPECT_TRUE(g_seen.block_alive_at_mode_set);
    EXPECT_EQ(g_seen.mode_at_free, 0x03);
    EXPECT_EQ(m().vga().mode(), 0x03);
    EXPECT_TRUE(m().xms().live_handles().empty());
    EXPECT_EQ(act_no, 0);
    // The clock stops exactly at the second key's tick, so the ending did wait for it.
    EXPECT_EQ(m().now(), pc::tick_due(40));
}

} // namespace
