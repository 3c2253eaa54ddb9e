/*
 * Runs the extended-memory wrappers against the emulated driver. xms_init puts the driver's entry
 * point in xms_function, which holds null_func until then, and the wrappers call through it and
 * report 1 or a handle for success and 0 for failure. xms_error is cleared by a success and keeps
 * the driver's code after a refusal. Two tests replace xms_function with a lambda that passes the
 * call on to the real entry, to change or record what goes through.
 */
#include "support/fixture.h"

#include <cstring>

namespace {

using namespace game15;

class XmsLayer : public test::MachineTest {};

TEST_F(XmsLayer, BeforeInitEveryOperationFailsAndNothingChanges) {
    const std::vector<std::uint8_t> low(pc::far_to_host(pc::make_far(0x4000, 0), 64),
                                        pc::far_to_host(pc::make_far(0x4000, 0), 64) + 64);
    EXPECT_EQ(xms_function, m().code_address(null_func, pc::kProgramCodeSeg));
    EXPECT_EQ(xms_alloc_ext(16), 0);
    EXPECT_EQ(xms_free_ext(1), 0);
    // In an XMS move, handle 0 means that the offset is a real-mode far pointer, so this asks for
    // a copy within conventional memory, which the check of low would notice.
    EXPECT_EQ(xms_move(64, 0, pc::make_far(0x4000, 0), 0, pc::make_far(0x4000, 2)), 0);
    XMSMOVE mv{2, 0, pc::make_far(0x4000, 0), 0, pc::make_far(0x4000, 8)};
    EXPECT_EQ(xms_move_ext(&mv), 0);
    EXPECT_TRUE(m().xms().live_handles().empty());
    EXPECT_TRUE(std::equal(low.begin(), low.end(), pc::far_to_host(pc::make_far(0x4000, 0), 64)));
}

TEST_F(XmsLayer, InitFindsTheDriverEveryTimeAndLeavesTheErrorAlone) {
    // An arbitrary value that is still there afterwards shows that xms_init does not write
    // xms_error.
    xms_error = 0x1234;
    EXPECT_EQ(xms_init(), 1);
    EXPECT_EQ(xms_error, 0x1234);
    const pc::FarPtr entry = xms_function;
    EXPECT_NE(entry, m().code_address(null_func, pc::kProgramCodeSeg));
    EXPECT_EQ(xms_init(), 1);
    EXPECT_EQ(xms_function, entry);
}

TEST(XmsLayerNoDriver, InitReturnsZeroAndKeepsNullFunc) {
    pc::MachineSettings s;
    // The setting goes into the machine's constructor, so this test builds its own machine in
    // place of the fixture's.
    s.xms_installed = false;
    pc::Machine m(s);
    const pc::CurrentMachine scope(m);
    load_program();
    const pc::FarPtr before = xms_function;
    xms_error = 7;
    EXPECT_EQ(xms_init(), 0);
    EXPECT_EQ(xms_function, before);
    EXPECT_EQ(xms_error, 7);
}

TEST_F(XmsLayer, ASuccessClearsTheErrorARefusalLeavesTheDriversCode) {
    ASSERT_EQ(xms_init(), 1);
    const int h = xms_alloc_ext(1);
    ASSERT_NE(h, 0);
    // Only h has been allocated, so h + 5 is no valid handle and the driver answers A2h.
    EXPECT_EQ(xms_free_ext(h + 5), 0);
    EXPECT_EQ(xms_error, 0x00A2);
    EXPECT_EQ(xms_move(2, h, 0, h, 2), 1);
    EXPECT_EQ(xms_error, 0);

    EXPECT_EQ(xms_move(3, h, 0, h, 2), 0); // odd length
    EXPECT_EQ(xms_error, 0x00A7);
    // The wrong handle is the source one, hence A3h and not the A2h that a free gives.
    EXPECT_EQ(xms_move(2, h + 9, 0, h, 2), 0);
    EXPECT_EQ(xms_error, 0x00A3);
    EXPECT_EQ(xms_free_ext(h), 1);
    EXPECT_EQ(xms_error, 0);
    // A refused allocation returns 0 and, by this port's choice, keeps the
    // driver's code as a refused free or move does.
    EXPECT_EQ(xms_alloc_ext(60000), 0);
    EXPECT_EQ(xms_error, 0x00A0);
    EXPECT_NE(xms_alloc_ext(16), 0);
    EXPECT_EQ(xms_error, 0);
}

TEST_F(XmsLayer, TheErrorKeepsOnlyTheCodeByte) {
    ASSERT_EQ(xms_init(), 1);
    // A driver that leaves other bits in BH on failure: only BL is the code.
    static pc::FarPtr real_entry;
    // Must be saved before xms_function is replaced, or noisy would call itself. It is static
    // because a lambda that is used as a plain function cannot capture.
    real_entry = xms_function;
    auto noisy = [](pc::Regs& r) {
        pc::call_far(real_entry, r);
        // AX is 1 on a successful free or move. After a refused free, BX becomes 77A2h, and
        // xms_error must still read 00A2h.
        if (r.ax != 1) r.bx = static_cast<std::uint16_t>(0x7700 | r.bl());
    };
    xms_function = m().code_address(noisy, pc::kProgramCodeSeg);
    const int h = xms_alloc_ext(1);
    ASSERT_NE(h, 0);
    EXPECT_EQ(xms_free_ext(h + 3), 0);
    EXPECT_EQ(xms_error, 0x00A2);
    EXPECT_EQ(xms_move(3, h, 0, h, 2), 0);
    EXPECT_EQ(xms_error, 0x00A7);
    EXPECT_EQ(xms_alloc_ext(60000), 0);
    EXPECT_EQ(xms_error, 0x00A0);
}

TEST_F(XmsLayer, MoveFillsTheStructureInArgumentOrder) {
    ASSERT_EQ(xms_init(), 1);
    // Watch the structure the driver is handed by putting a probe in front
    // of the driver.
    static XMSMOVE seen;
    static pc::FarPtr real_entry;
    static int real_result;
    real_entry = xms_function;
    // The allocation below passes through here too, with no move structure at DS:SI, so seen means
    // something only after a move. It is copied before the driver runs, so it shows what xms_move
    // passed.
    auto probe = [](pc::Regs& r) {
        const std::uint8_t* s = pc::far_to_host(pc::make_far(r.ds, r.si), sizeof(XMSMOVE));
        std::memcpy(&seen, s, sizeof seen);
        pc::call_far(real_entry, r);
        real_result = r.ax;
    };
    xms_function = m().code_address(probe, pc::kProgramCodeSeg);
    const int h = xms_alloc_ext(1);
    ASSERT_NE(h, 0);

    struct Case {
        std::int32_t len;
        int sh;
        std::uint32_t so;
        int dh;
        std::uint32_t dof;
    };
    // The second and third cases are not valid moves: they check that values pass through
    // unchanged. A length of -2 arrives as FFFFFFFEh and a handle of -1 as FFFFh.
    const Case cases[] = {
        {64, 0, pc::make_far(0x4000, 0x10), h, 6},
        {-2, h, 0x12345678, 0, pc::make_far(0x4000, 0)},
        {8, -1, 0, 0x7FFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        const int result = xms_move(c.len, c.sh, c.so, c.dh, c.dof);
        // Read the packed fields by value, not by reference.
        const std::uint32_t length = seen.length, so = seen.sourceoffset, dof = seen.destoffset;
        const std::uint16_t sh = seen.sourcehandle, dh = seen.desthandle;
        EXPECT_EQ(length, static_cast<std::uint32_t>(c.len));
        EXPECT_EQ(sh, static_cast<std::uint16_t>(c.sh));
        EXPECT_EQ(so, c.so);
        EXPECT_EQ(dh, static_cast<std::uint16_t>(c.dh));
        EXPECT_EQ(dof, c.dof);
        // Success is not assumed: the wrapper must return 1 when the driver left 1 in AX, and 0
        // for anything else.
        EXPECT_EQ(result, real_result == 1 ? 1 : 0);
    }
}

} // namespace
