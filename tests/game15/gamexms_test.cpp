/*
 * Checks what game_xms prints and how it ends when it asks for its block on machines with
 * different extended memory, and that the whole start-up prints its line while text mode is still
 * on. Each parameter row describes one machine and its expected outcome, and boot must apply it
 * before game_xms runs.
 */
#include "support/fixture.h"

namespace {

using namespace game15;

struct Outcome {
    const char* what;
    bool installed;
    std::uint32_t free_kb;
    const char* console;
    std::optional<int> status;
};

void PrintTo(const Outcome& o, std::ostream* os) { *os << o.what; }

class GameXms : public test::MachineTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(GameXms, PrintsItsLineAndEndsOnFailure) {
    const Outcome& o = GetParam();
    pc::MachineSettings s;
    s.xms_installed = o.installed;
    s.xms_free_kb = o.free_kb;
    // Has to come before the mode and the vectors are read, since they belong to the machine that
    // boot sets up.
    boot(s);
    const std::uint8_t mode = m().vga().mode();
    const pc::FarPtr v9 = pc::getvect(9), v1c = pc::getvect(0x1C);

    EXPECT_EQ(run([] { game_xms(500); }), o.status);
    EXPECT_EQ(console(), o.console);
    // Nothing else of the machine has changed.
    EXPECT_EQ(m().vga().mode(), mode);
    EXPECT_EQ(pc::getvect(9), v9);
    EXPECT_EQ(pc::getvect(0x1C), v1c);
    if (o.status) {
        EXPECT_EQ(XMS_xp, 0);
        EXPECT_TRUE(m().xms().live_handles().empty());
    } else {
        EXPECT_NE(XMS_xp, 0);
        ASSERT_NE(m().xms().block(XMS_xp), nullptr);
        EXPECT_EQ(m().xms().block(XMS_xp)->size(), 512000u);
    }
}

// 499 and 500 KB free lie on either side of the 500 KB asked for, so an off-by-one in the check
// shows.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, GameXms,
    ::testing::Values(Outcome{"no driver", false, 16384, "       Error! in EMS ! \n", 255},
                      Outcome{"too little memory", true, 499, "       Error! in XMS ! \n", 255},
                      Outcome{"exactly enough", true, 500, "       OK!  XMS ! \n", std::nullopt},
                      Outcome{"plenty", true, 16384, "       OK!  XMS ! \n", std::nullopt}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

class StartUpLine : public test::MachineTest {};

TEST_F(StartUpLine, ComesBeforeTheModeSwitch) {
    std::vector<std::pair<std::string, std::uint8_t>> seen;
    // Notes the video mode at the moment of each print; read after into_game it would be 0x13 in
    // any case.
    m().set_console([&](std::string_view s) { seen.emplace_back(s, m().vga().mode()); });
    EXPECT_EQ(run([] { into_game(500); }), std::nullopt);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "       OK!  XMS ! \n");
    EXPECT_EQ(seen[0].second, 0x03);
    EXPECT_EQ(m().vga().mode(), 0x13);
    EXPECT_EQ(xms_ptr, 100000u);
}

} // namespace
