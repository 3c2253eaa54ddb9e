// The keyboard handler NEW_KEY and the key-state table _KEY.
#include "support/fixture.h"

#include "pc/bios_keyboard.h"
#include "pc/keytable.h"

#include <vector>

namespace {

using namespace game15;

constexpr std::uint32_t kBda = pc::kBiosDataSeg * 16u;

// What the handler that NEW_KEY chains to sees when it is entered.
struct Entry {
    std::uint16_t head, tail;
    std::uint8_t port60;
    std::uint8_t entry; // _KEY[port60 & 7Fh]: already updated for this byte
};
std::vector<Entry> g_entries;

void chained_probe(pc::Regs& r) {
    pc::Machine& m = pc::machine();
    const std::uint8_t b = m.keyboard().port60();
    g_entries.push_back({m.memory().read16(kBda + pc::kKbdHeadOff), m.memory().read16(kBda + pc::kKbdTailOff), b,
                         _KEY[b & 0x7F]});
    pc::bios_int09(r); // and the BIOS's own work after it
}

class NewKeyTest : public test::MachineTest {
protected:
    NewKeyTest() { g_entries.clear(); }

    pc::FarPtr new_key() { return m().code_address(NEW_KEY, pc::kProgramCodeSeg); }
    // One keyboard byte, delivered now (one interrupt).
    void byte(int b) {
        m().keyboard().schedule_byte(m().now(), static_cast<std::uint8_t>(b));
        m().halt();
    }
    void press(const char* name, pc::Cycles at) { m().keyboard().key_down(at, *pc::key_by_name(name)); }
    void release(const char* name, pc::Cycles at) { m().keyboard().key_up(at, *pc::key_by_name(name)); }
    std::vector<int> table() const { return {std::begin(_KEY), std::end(_KEY)}; }
    std::vector<std::uint16_t> buffer() {
        std::vector<std::uint16_t> words;
        while (const std::optional<std::uint16_t> w = pc::bios_take_key(m())) words.push_back(*w);
        return words;
    }
};

TEST_F(NewKeyTest, EntriesFollowMakeAndBreakCodes) {
    struct Case {
        const char* what;
        std::vector<int> bytes;
        std::vector<int> watch;
        std::vector<std::vector<int>> after; // watched entries after each byte
    };
    const Case cases[] = {
        {"Escape down, up", {0x01, 0x81}, {0x01}, {{1}, {0}}},
        {"keypad 6 held with repeats, released", {0x4D, 0x4D, 0x4D, 0xCD}, {0x4D}, {{1}, {1}, {1}, {0}}},
        {"grey Right down, up", {0xE0, 0x4D, 0xE0, 0xCD}, {0x60, 0x4D}, {{0, 0}, {0, 1}, {0, 1}, {0, 0}}},
        {"keypad 7 and 4 down, 4 up", {0x47, 0x4B, 0xCB}, {0x47, 0x4B}, {{1, 0}, {1, 1}, {1, 0}}},
        {"byte 00", {0x00}, {0x00}, {{1}}},
        {"break without make", {0x81}, {0x01}, {{0}}},
        {"grey Home and keypad 7 share 47h", {0xE0, 0x47, 0xC7}, {0x60, 0x47}, {{0, 0}, {0, 1}, {0, 0}}},
        {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {0x61, 0x1D, 0x45},
         {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        boot({});
        SET_KEY();
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            byte(c.bytes[i]);
            SCOPED_TRACE(std::string(c.what) + ", after byte " + std::to_string(i));
            std::vector<int> expected(128, 0);
            for (std::size_t w = 0; w < c.watch.size(); ++w)
                expected[static_cast<std::size_t>(c.watch[w])] = c.after[i][w];
            EXPECT_EQ(table(), expected);
            EXPECT_EQ(key, c.bytes[i]);
        }
    }
}

// Every byte of 80h or more clears entry byte - 80h, whatever it means.
TEST_F(NewKeyTest, EveryHighByteClearsOneEntryOnly) {
    SET_KEY();
    for (int b : {0x80, 0x81, 0xCD, 0xE0, 0xE1, 0xFA, 0xFE, 0xFF}) {
        SCOPED_TRACE(b);
        for (volatile std::uint8_t& e : _KEY) e = 1;
        byte(b);
        std::vector<int> expected(128, 1);
        expected[static_cast<std::size_t>(b - 0x80)] = 0;
        EXPECT_EQ(table(), expected);
    }
}

TEST_F(NewKeyTest, GreyKeysSetTheKeypadEntriesThroughTheKeyboard) {
    SET_KEY();
    const struct {
        const char* name;
        int entry;
    } keys[] = {{"home", 0x47}, {"left", 0x4B}, {"right", 0x4D}, {"kp7", 0x47}, {"kp4", 0x4B},
                {"kp5", 0x4C},  {"kp6", 0x4D},  {"esc", 0x01}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        press(k.name, m().now() + 10);
        m().run_until(m().now() + 10);
        EXPECT_EQ(_KEY[k.entry], 1);
        EXPECT_EQ(_KEY[0x60], 0);
        release(k.name, m().now() + 10);
        m().run_until(m().now() + 10);
        EXPECT_EQ(table(), std::vector<int>(128, 0));
    }
}

TEST_F(NewKeyTest, EntriesReadZeroBeforeSetKey) {
    EXPECT_EQ(table(), std::vector<int>(128, 0));
    for (int b : {0x01, 0x47, 0x4B, 0x4C, 0x4D}) byte(b);
    EXPECT_EQ(table(), std::vector<int>(128, 0));
    EXPECT_EQ(key, 0);
}

TEST_F(NewKeyTest, AKeyDownAtSetKeyReadsZeroUntilItsNextMakeCode) {
    press("kp6", 0);
    m().run_until(1000);
    SET_KEY();
    EXPECT_EQ(_KEY[0x4D], 0);
    m().run_until(pc::Keyboard::kRepeatDelay - 1);
    EXPECT_EQ(_KEY[0x4D], 0);
    m().run_until(pc::Keyboard::kRepeatDelay); // the keyboard's first repeat
    EXPECT_EQ(_KEY[0x4D], 1);
}

TEST_F(NewKeyTest, SetKeyChainsAndResetKeyGivesTheVectorBackLeavingTheTable) {
    const pc::FarPtr bios = pc::getvect(9);
    EXPECT_EQ(bios, m().code_address(pc::bios_int09, pc::kBiosCodeSeg));
    EXPECT_EQ(OLD_KEY, 0u);
    SET_KEY();
    EXPECT_EQ(pc::getvect(9), new_key());
    EXPECT_NE(new_key(), bios);
    EXPECT_EQ(OLD_KEY, bios);
    byte(0x4D);
    byte(0x01);
    byte(0x81);
    const std::vector<int> before = table();
    RESET_KEY();
    EXPECT_EQ(pc::getvect(9), bios);
    EXPECT_EQ(table(), before);
    EXPECT_EQ(_KEY[0x4D], 1);
    byte(0xCD); // comes up while the handler is out
    EXPECT_EQ(table(), before);
}

// RESET_KEY sets interrupt 9 to OLD_KEY, also when another handler was
// hooked in front of NEW_KEY since.
TEST_F(NewKeyTest, ResetKeyPutsOldKeyBackWhateverTheVectorHolds) {
    const pc::FarPtr bios = pc::getvect(9);
    SET_KEY();
    pc::setvect(9, m().code_address(chained_probe, pc::kProgramCodeSeg));
    RESET_KEY();
    EXPECT_EQ(pc::getvect(9), bios);
}

TEST_F(NewKeyTest, OutOfOrderCallsKeepTheChainSound) {
    const pc::FarPtr bios = pc::getvect(9);
    RESET_KEY(); // before any SET_KEY: nothing to give back
    EXPECT_EQ(pc::getvect(9), bios);
    SET_KEY();
    SET_KEY(); // a second install must not make NEW_KEY its own OLD_KEY
    EXPECT_EQ(OLD_KEY, bios);
    RESET_KEY();
    EXPECT_EQ(pc::getvect(9), bios);
}

TEST_F(NewKeyTest, TheChainedHandlerFindsTheBufferEmptyAndTheSameByte) {
    pc::setvect(9, m().code_address(chained_probe, pc::kProgramCodeSeg));
    SET_KEY();
    for (int b : {0x1E, 0x9E, 0xE0, 0x4D, 0xE0, 0xCD, 0x2A, 0xAA, 0xFA, 0x00, 0x01}) {
        SCOPED_TRACE(b);
        for (std::uint16_t w : {0x3062, 0x2E63, 0x2064}) ASSERT_TRUE(pc::bios_store_key(m(), w));
        g_entries.clear();
        byte(b);
        ASSERT_EQ(g_entries.size(), 1u);
        EXPECT_EQ(g_entries[0].head, g_entries[0].tail);
        EXPECT_EQ(g_entries[0].port60, b);
        // The table is updated before the chain: 1 for a make code, 0 for
        // any byte of 80h or more.
        EXPECT_EQ(g_entries[0].entry, b < 0x80 ? 1 : 0);
    }
}

TEST_F(NewKeyTest, TheBufferHoldsAtMostTheKeyOfTheLastByte) {
    struct Case {
        std::vector<int> bytes;
        std::vector<std::uint16_t> left;
    };
    const Case cases[] = {
        {{0x1E, 0x30}, {0x3062}},
        {{0x1E, 0x9E}, {}},
        {{0x1E, 0x2A}, {}},
        {{0x1E, 0xE0}, {}},
        {{0x30, 0xE0, 0x4D}, {0x4DE0}},
    };
    for (const Case& c : cases) {
        boot({});
        SET_KEY();
        for (int b : c.bytes) byte(b);
        EXPECT_EQ(buffer(), c.left) << "last byte " << c.bytes.back();
    }
}

// The final key wait of the demo: getch with NEW_KEY installed.
TEST_F(NewKeyTest, GetchFindsOnlyAKeyWhoseMakeWasTheLastByte) {
    SET_KEY();
    press("a", 100);
    m().run_until(100);
    EXPECT_EQ(pc::getch(), 'a'); // at once
    EXPECT_EQ(m().now(), 100u);

    press("b", 200);
    release("b", 300); // down and up again before the read: gone
    release("a", 400);
    press("c", 5000);
    m().run_until(400);
    EXPECT_EQ(pc::getch(), 'c');
    EXPECT_EQ(m().now(), 5000u);

    press("d", 6000);
    press("lshift", 6100); // a Shift after the key: gone as well
    press("e", 9000);
    m().run_until(6100);
    EXPECT_EQ(pc::getch(), 'E');
    EXPECT_EQ(m().now(), 9000u);
}

TEST_F(NewKeyTest, GetchGivesAGreyKeyInTwoCalls) {
    SET_KEY();
    press("right", 100);
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::getch(), 0x4D);
    EXPECT_EQ(m().now(), 100u);
    EXPECT_EQ(_KEY[0x4D], 1);
}

} // namespace
