/*
 * Checks the emulated machine's one megabyte of memory, its interrupt vectors and some DOS-style
 * helpers. RealMemory is tested by itself, with no Machine around it. Helpers such as getvect,
 * int86, peekb and _fmemcpy take no machine argument, so a CurrentMachine scope has to be in place
 * before a test calls them.
 */
#include "pc/machine.h"
#include "pc/dos.h"

#include <gtest/gtest.h>

namespace {

TEST(RealMemory, FarAddressesAreSegmentTimesSixteenPlusOffset) {
    EXPECT_EQ(pc::linear(pc::make_far(0xA000, 0)), 0xA0000u);
    EXPECT_EQ(pc::linear(pc::make_far(0x1234, 0x0010)), 0x12350u);
    // 0xFFFF0 + 0xFFFF = 0x10FFEF: the sum is not wrapped to 20 bits, so a far address can lie
    // above 1 MB and the bounds check has to catch it.
    EXPECT_EQ(pc::linear(pc::make_far(0xFFFF, 0xFFFF)), 0x10FFEFu);
}

TEST(RealMemory, AccessOutsideTheFirstMegabyteIsRefused) {
    pc::RealMemory mem;
    EXPECT_NE(mem.at(0xFFFFF, 1), nullptr);
    EXPECT_EQ(mem.at(0xFFFFF, 2), nullptr);
    EXPECT_EQ(mem.at(0x100000, 1), nullptr);
    // An empty range may start exactly at the end of memory.
    EXPECT_NE(mem.at(0x100000, 0), nullptr);
    // 0xFFFFFFFF + 2 is 1 in 32 bits, so a bounds check on a wrapped sum would let this through.
    EXPECT_EQ(mem.at(0xFFFFFFFFu, 2), nullptr);
    EXPECT_EQ(mem.read8(0x100000), 0xFF);
    mem.write8(0x100000, 1); // dropped, nothing to see but no fault
    // The low byte is the last one in memory, still 0; the high byte lies past the end and reads
    // FFh.
    EXPECT_EQ(mem.read16(0xFFFFF), 0xFF00);
}

TEST(RealMemory, FarOfHostPointers) {
    pc::RealMemory mem;
    EXPECT_EQ(mem.far_of(mem.data() + 0x12345, 4), pc::make_far(0x1234, 5));
    EXPECT_FALSE(mem.far_of(mem.data() + 0xFFFFF, 2));
    int host = 0;
    EXPECT_FALSE(mem.far_of(&host, sizeof host));
}

TEST(Vectors, HostRoutinesGetDistinctStableCodeAddresses) {
    pc::Machine m;
    auto a = [](pc::Regs&) {};
    auto b = [](pc::Regs& r) { r.ax = 7; };
    const pc::FarPtr pa = m.code_address(a, pc::kProgramCodeSeg);
    const pc::FarPtr pb = m.code_address(b, pc::kProgramCodeSeg);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(m.code_address(a, pc::kProgramCodeSeg), pa);
    EXPECT_EQ(pc::far_segment(pa), pc::kProgramCodeSeg);

    const pc::CurrentMachine scope(m);
    const pc::FarPtr before = pc::getvect(0x60);
    pc::setvect(0x60, pb);
    EXPECT_EQ(pc::getvect(0x60), pb);
    pc::Regs r;
    // The routine gets the caller's registers by reference, which is how the 7 comes back.
    pc::int86(0x60, r);
    EXPECT_EQ(r.ax, 7);
    pc::setvect(0x60, before);
    EXPECT_EQ(pc::getvect(0x60), before);
}

TEST(Vectors, AnAddressWithoutARoutineReturnsAtOnce) {
    pc::Machine m;
    const pc::CurrentMachine scope(m);
    pc::setvect(0x61, pc::make_far(0x1234, 0x5678));
    pc::Regs r;
    r.ax = 3;
    pc::int86(0x61, r);
    EXPECT_EQ(r.ax, 3);
}

TEST(Dos, FmemcpyInsideMemoryCopiesAndOutsideCopiesNothing) {
    pc::Machine m;
    const pc::CurrentMachine scope(m);
    std::uint8_t* src = pc::far_to_host(pc::make_far(0x4000, 0), 16);
    for (int i = 0; i < 16; ++i) src[i] = static_cast<std::uint8_t>(i + 1);
    pc::_fmemcpy(pc::make_far(0x5000, 0), pc::make_far(0x4000, 0), 4);
    EXPECT_EQ(pc::peekb(0x5000, 3), 4);
    EXPECT_EQ(pc::peekb(0x5000, 4), 0);

    // A destination whose range passes the end of memory: nothing is
    // written, not even the part that fits.
    pc::_fmemcpy(pc::make_far(0xFFFF, 0x0008), pc::make_far(0x4000, 0), 16);
    // FFFF:0008 is linear 0xFFFF8, so just 8 of the 16 bytes would fit, at the offsets read here.
    for (std::uint16_t off = 0x0008; off < 0x0010; ++off) EXPECT_EQ(pc::peekb(0xFFFF, off), 0);
    // A source that passes the end: the destination keeps its bytes.
    pc::_fmemcpy(pc::make_far(0x4000, 0), pc::make_far(0xFFFF, 0x0008), 16);
    EXPECT_EQ(src[0], 1);
    EXPECT_EQ(src[15], 16);
}

TEST(Dos, ExitReportsTheLowByte) {
    pc::Machine m;
    const pc::CurrentMachine scope(m);
    try {
        // Control leaves by a thrown ProgramExit, and -1 cut to its low byte is 255.
        pc::exit(-1);
        FAIL() << "exit returned";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.status, 255);
    }
}

} // namespace
