/*
 * Tests the extended memory driver twice over: directly, through XmsDriver's own methods, and as a
 * program reaches it, by interrupt 2Fh and then a far call to the entry point. The direct tests
 * allocate blocks, look into them through block() and move bytes between them and conventional
 * memory. Methods return 0 or an error code, while the entry point reports success in AX and the
 * error in BL.
 */
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace pc::xms_code;

class XmsDriverTest : public ::testing::Test {
protected:
    // A pool of just 64 KB lets a test use it up with two small blocks.
    pc::Machine m{[] {
        pc::MachineSettings s;
        s.xms_free_kb = 64;
        return s;
    }()};
    pc::XmsDriver& x = m.xms();
};

TEST_F(XmsDriverTest, AllocateTakesFreeMemoryAndFreeGivesItBack) {
    std::uint16_t a = 0, b = 0;
    EXPECT_EQ(x.allocate(40, a), 0);
    EXPECT_NE(a, 0);
    // 64 - 40 leaves 24, so the request for 25 fails and the one for 24 fits exactly.
    EXPECT_EQ(x.free_kb(), 24u);
    EXPECT_EQ(x.allocate(25, b), kOutOfMemory);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(x.allocate(24, b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(x.free(a), 0);
    // Only the 24 KB block is still held: 64 - 24 = 40.
    EXPECT_EQ(x.free_kb(), 40u);
    EXPECT_EQ(x.free(a), kBadHandle);
    EXPECT_EQ(x.free(0), kBadHandle);
    EXPECT_EQ(x.free(999), kBadHandle);
}

TEST_F(XmsDriverTest, ThirtyTwoHandlesThenNone) {
    std::uint16_t h = 0;
    // Blocks of 0 KB take a handle but no memory, so the handles run out and not the pool.
    for (int i = 0; i < pc::XmsDriver::kHandles; ++i) ASSERT_EQ(x.allocate(0, h), 0) << i;
    EXPECT_EQ(x.allocate(0, h), kOutOfHandles);
    // h still held the last good handle, so the failed call must have set it to 0.
    EXPECT_EQ(h, 0);
}

TEST_F(XmsDriverTest, MoveChecksInOrderAndARefusedMoveChangesNothing) {
    std::uint16_t h = 0, z = 0;
    ASSERT_EQ(x.allocate(1, h), 0);  // 1024 bytes
    ASSERT_EQ(x.allocate(0, z), 0);  // 0 bytes
    std::vector<std::uint8_t>& b = *x.block(h);
    std::iota(b.begin(), b.end(), 0);
    const std::vector<std::uint8_t> before = b;
    const pc::FarPtr conv = pc::make_far(0x4000, 0);

    struct Case {
        const char* what;
        std::uint32_t len;
        std::uint16_t sh;
        std::uint32_t so;
        std::uint16_t dh;
        std::uint32_t dof;
        std::uint8_t code;
    };
    // Handle 0 means conventional memory, and its offset is then a far pointer. An offset equal to
    // the block size is refused even for length 0, while a valid offset whose range runs over,
    // such as 1022 + 4 = 1026 of 1024, is reported as a bad length.
    const Case cases[] = {
        {"odd length", 3, h, 0, 0, conv, kBadLength},
        {"bad source handle", 2, 77, 0, 0, conv, kBadSourceHandle},
        {"source offset at the end", 0, h, 1024, 0, conv, kBadSourceOffset},
        {"source range past the end", 4, h, 1022, 0, conv, kBadLength},
        {"bad destination handle", 2, 0, conv, 77, 0, kBadDestHandle},
        {"destination offset past the end", 2, 0, conv, h, 5000, kBadDestOffset},
        {"destination range past the end", 1024, 0, conv, h, 2, kBadLength},
        {"a 0 KB block takes no move", 0, 0, conv, z, 0, kBadDestOffset},
        {"source handle checked before destination", 2, 77, 0, 78, 0, kBadSourceHandle},
        {"conventional range past 1 MB", 32, 0, pc::make_far(0xFFFF, 0x0000), h, 0, kBadLength},
        {"conventional pointer past 1 MB", 2, h, 0, 0, pc::make_far(0xFFFF, 0x0020), kBadLength},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(x.move(c.len, c.sh, c.so, c.dh, c.dof), c.code) << c.what;
        EXPECT_EQ(b, before) << c.what;
    }
}

TEST_F(XmsDriverTest, MovesBetweenBlocksAndConventionalMemoryOverlapsIncluded) {
    std::uint16_t h = 0;
    ASSERT_EQ(x.allocate(1, h), 0);
    std::vector<std::uint8_t>& b = *x.block(h);
    std::uint8_t* conv = m.memory().at(0x40000, 16);
    for (int i = 0; i < 16; ++i) conv[i] = static_cast<std::uint8_t>(i + 1);

    EXPECT_EQ(x.move(16, 0, pc::make_far(0x4000, 0), h, 100), 0);
    EXPECT_TRUE(std::equal(conv, conv + 16, b.begin() + 100));
    EXPECT_EQ(x.move(0, h, 0, h, 0), 0); // length 0 on valid handles

    // Forward and backward overlaps inside one block, as memmove.
    EXPECT_EQ(x.move(16, h, 100, h, 104), 0);
    // Source and destination share twelve bytes; a simple copy from front to back would repeat 1,
    // 2, 3, 4 instead of reaching 16.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b[104 + i], i + 1);
    EXPECT_EQ(x.move(16, h, 104, h, 100), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b[100 + i], i + 1);

    EXPECT_EQ(x.move(16, h, 100, 0, pc::make_far(0x5000, 2)), 0);
    EXPECT_TRUE(std::equal(conv, conv + 16, m.memory().at(0x50002, 16)));
    // The very last bytes of real-mode memory can be named.
    EXPECT_EQ(x.move(16, h, 100, 0, pc::make_far(0xFFFF, 0x0000)), 0);
    // 0xFFFF0 + 16 ends exactly at 1 MB, so the sixteenth byte lands in the last one.
    EXPECT_EQ(m.memory().read8(0xFFFFF), 16);
}

TEST(XmsInterface, ReachedThroughTheMultiplexInterruptAndTheEntryPoint) {
    pc::Machine m;
    const pc::CurrentMachine scope(m);
    pc::Regs r;
    r.ax = 0x4300;
    m.raise_interrupt(0x2F, r);
    EXPECT_EQ(r.al(), 0x80);
    // Clears the registers so that nothing left from the last call can pass for a result.
    r = {};
    r.ax = 0x4310;
    m.raise_interrupt(0x2F, r);
    const pc::FarPtr entry = pc::make_far(r.es, r.bx);
    ASSERT_NE(m.code_at(entry), nullptr);

    r = {};
    // AH selects the service: 09h allocates DX kilobytes and returns the handle in DX.
    r.set_ah(0x09);
    r.dx = 4;
    m.call(entry, r);
    EXPECT_EQ(r.ax, 1);
    const std::uint16_t h = r.dx;
    EXPECT_NE(h, 0);

    r = {};
    r.set_ah(0x0A);
    // One handle is allocated, so the next number names no block and freeing it must fail.
    r.dx = static_cast<std::uint16_t>(h + 1);
    m.call(entry, r);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bl(), kBadHandle);
}

TEST(XmsInterface, NoDriverInstalledLeavesTheCheckUnanswered) {
    pc::MachineSettings s;
    s.xms_installed = false;
    pc::Machine m(s);
    const pc::CurrentMachine scope(m);
    pc::Regs r;
    r.ax = 0x4300;
    m.raise_interrupt(0x2F, r);
    // 80h in AL is the sign that a driver is present, so a program that checks for it will not go
    // on to ask for the entry point.
    EXPECT_NE(r.al(), 0x80);
}

} // namespace
