/*
 * Checks the way from scan code bytes to the keys a program reads. Bytes or host key events go
 * into the machine's keyboard, interrupt 9 turns them into key words in the BIOS buffer and keeps
 * the shift state in the BIOS data area, and bios_take_key or getch takes the words out. Nothing
 * is delivered until the machine runs or waits, so each test schedules first and then runs. getch
 * and delay take no machine and act on the current one, which a CurrentMachine sets.
 */
#include "pc/bios_keyboard.h"
#include "pc/dos.h"
#include "pc/keytable.h"
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A real-mode segment starts at sixteen times its number; the offsets used below are added to
// this.
constexpr std::uint32_t kBda = pc::kBiosDataSeg * 16u;

// Word lists are compared as text so that a failure shows 1E61 and not 7777. An empty list gives
// an empty string, which differs from the "0000 " of a single zero word.
std::string hex(const std::vector<std::uint16_t>& words) {
    std::string s;
    for (std::uint16_t w : words) {
        char b[8];
        std::snprintf(b, sizeof b, "%04X ", w);
        s += b;
    }
    return s;
}

// A machine with the BIOS's own interrupt 9; bytes go to it one interrupt
// each, at the current cycle.
class BiosKeyboardTest : public ::testing::Test {
protected:
    // Running up to the present cycle delivers the bytes without moving the clock. The list holds
    // ints because a computed value such as 0x02 + i % 10 would be a narrowing error in a braced
    // list of bytes.
    void feed(const std::vector<int>& bytes) {
        for (int b : bytes) m.keyboard().schedule_byte(m.now(), static_cast<std::uint8_t>(b));
        m.run_until(m.now());
    }
    std::vector<std::uint16_t> take_all() {
        // The loop ends on an empty optional, not on a zero value, so a stored word 0000h is
        // collected like the others.
        std::vector<std::uint16_t> words;
        while (const std::optional<std::uint16_t> w = pc::bios_take_key(m)) words.push_back(*w);
        return words;
    }
    std::uint8_t bda(std::uint16_t off) { return m.memory().read8(kBda + off); }

    // Must come before current, which is built from it and has to go first.
    pc::Machine m;
    pc::CurrentMachine current{m};
};

TEST_F(BiosKeyboardTest, BytesBecomeKeyWords) {
    struct Case {
        const char* what;
        std::vector<int> bytes;
        std::vector<std::uint16_t> words;
    };
    // A key word has the scan code in its high byte and the character in its low byte: 1Eh for the
    // A key with 61h for 'a' gives 1E61h. A break code is the make code plus 80h, so 9Eh releases
    // 1Eh. In the Alt number case 4Fh, 50h and 51h are keypad 1, 2 and 3; they add up to 123, or
    // 7Bh, and the word 007Bh is stored only when B8h releases Alt.
    const Case cases[] = {
        {"a", {0x1E}, {0x1E61}},
        {"a down and up", {0x1E, 0x9E}, {0x1E61}},
        {"a repeated: a word per make", {0x1E, 0x1E, 0x1E}, {0x1E61, 0x1E61, 0x1E61}},
        {"left Shift a, then a", {0x2A, 0x1E, 0xAA, 0x1E}, {0x1E41, 0x1E61}},
        {"right Shift a", {0x36, 0x1E}, {0x1E41}},
        {"left Ctrl a", {0x1D, 0x1E}, {0x1E01}},
        {"right Ctrl a, released, a", {0xE0, 0x1D, 0x1E, 0xE0, 0x9D, 0x1E}, {0x1E01, 0x1E61}},
        {"both Ctrl, one released, a", {0x1D, 0xE0, 0x1D, 0x9D, 0x1E}, {0x1E01}},
        {"left Alt a", {0x38, 0x1E}, {0x1E00}},
        {"right Alt a, released, a", {0xE0, 0x38, 0x1E, 0xE0, 0xB8, 0x1E}, {0x1E00, 0x1E61}},
        {"Alt before Ctrl before Shift", {0x2A, 0x1D, 0x38, 0x3B}, {0x6800}},
        {"Ctrl before Shift", {0x2A, 0x1D, 0x3B}, {0x5E00}},
        {"Caps Lock a", {0x3A, 0xBA, 0x1E}, {0x1E41}},
        {"Caps Lock Shift a", {0x3A, 0xBA, 0x2A, 0x1E}, {0x1E61}},
        {"Caps Lock held and repeated toggles once", {0x3A, 0x3A, 0x3A, 0xBA, 0x1E}, {0x1E41}},
        {"Caps Lock twice", {0x3A, 0xBA, 0x3A, 0xBA, 0x1E}, {0x1E61}},
        {"Caps Lock leaves digits", {0x3A, 0xBA, 0x02}, {0x0231}},
        {"1 and Shift 1", {0x02, 0x2A, 0x02}, {0x0231, 0x0221}},
        {"Esc Enter Space Backspace Tab", {0x01, 0x1C, 0x39, 0x0E, 0x0F}, {0x011B, 0x1C0D, 0x3920, 0x0E08, 0x0F09}},
        {"Shift Tab", {0x2A, 0x0F}, {0x0F00}},
        {"Ctrl Enter, Ctrl Backspace", {0x1D, 0x1C, 0x0E}, {0x1C0A, 0x0E7F}},
        {"F1 F10 F11 F12", {0x3B, 0x44, 0x57, 0x58}, {0x3B00, 0x4400, 0x8500, 0x8600}},
        {"Shift F1, Shift F12", {0x2A, 0x3B, 0x58}, {0x5400, 0x8800}},
        {"keypad 7 4 5 6 with Num Lock off", {0x47, 0x4B, 0x4C, 0x4D}, {0x4700, 0x4B00, 0x4C00, 0x4D00}},
        {"keypad 0 and .", {0x52, 0x53}, {0x5200, 0x5300}},
        {"keypad - + *", {0x4A, 0x4E, 0x37}, {0x4A2D, 0x4E2B, 0x372A}},
        {"Num Lock keypad 7", {0x45, 0xC5, 0x47}, {0x4737}},
        {"Shift keypad 7", {0x2A, 0x47}, {0x4737}},
        {"Num Lock Shift keypad 7", {0x45, 0xC5, 0x2A, 0x47}, {0x4700}},
        {"Ctrl keypad 7", {0x1D, 0x47}, {0x7700}},
        {"grey Home Left Right", {0xE0, 0x47, 0xE0, 0x4B, 0xE0, 0x4D}, {0x47E0, 0x4BE0, 0x4DE0}},
        {"Num Lock leaves grey keys", {0x45, 0xC5, 0xE0, 0x47}, {0x47E0}},
        {"fake shift around a grey key", {0xE0, 0x2A, 0xE0, 0x47, 0xE0, 0xC7, 0xE0, 0xAA, 0x1E}, {0x47E0, 0x1E61}},
        {"Ctrl grey Home", {0x1D, 0xE0, 0x47}, {0x77E0}},
        {"Ctrl grey Up", {0x1D, 0xE0, 0x48}, {0x8DE0}},
        {"Alt grey Up, Alt grey Del", {0x38, 0xE0, 0x48, 0xE0, 0x53}, {0x9800, 0xA300}},
        {"keypad Enter and /", {0xE0, 0x1C, 0xE0, 0x35}, {0xE00D, 0xE02F}},
        {"Ctrl keypad Enter and /", {0x1D, 0xE0, 0x1C, 0xE0, 0x35}, {0xE00A, 0x9500}},
        {"Alt keypad Enter and /", {0x38, 0xE0, 0x1C, 0xE0, 0x35}, {0xA600, 0xA400}},
        {"the prefix covers one byte", {0xE0, 0x47, 0x47}, {0x47E0, 0x4700}},
        {"Alt keypad 1 2 3 typed as 7Bh", {0x38, 0x4F, 0xCF, 0x50, 0xD0, 0x51, 0xD1, 0xB8}, {0x007B}},
        {"Alt keypad 0 types nothing", {0x38, 0x52, 0xB8}, {}},
        {"Alt grey keys type no number", {0x38, 0xE0, 0x4F, 0xB8}, {0x9F00}},
        {"break codes", {0x81, 0xE0, 0xCD, 0xAA, 0xB6, 0x9D, 0xB8}, {}},
        {"prefixes and acknowledge", {0xE0, 0xE1, 0xFA}, {}},
        {"Shift Ctrl Alt and locks", {0x2A, 0x36, 0x1D, 0x38, 0x3A, 0x45, 0x46}, {}},
        {"Pause, then a", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {0x1E61}},
        {"Print Screen, then a", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA, 0x1E}, {0x1E61}},
        {"Windows and menu keys", {0xE0, 0x5B, 0xE0, 0x5C, 0xE0, 0x5D}, {}},
        {"codes past the tables", {0x59, 0x7F, 0x00}, {}},
        {"ISO key", {0x56}, {0x565C}},
    };
    for (const Case& c : cases) {
        // A new machine for each case, since many end with a Shift, a lock or a prefix still in
        // force that would change the next one's words.
        pc::Machine fresh;
        const pc::CurrentMachine scope(fresh);
        for (int b : c.bytes) fresh.keyboard().schedule_byte(0, static_cast<std::uint8_t>(b));
        fresh.run_until(0);
        std::vector<std::uint16_t> words;
        while (const std::optional<std::uint16_t> w = pc::bios_take_key(fresh)) words.push_back(*w);
        EXPECT_EQ(hex(words), hex(c.words)) << c.what;
    }
}

TEST_F(BiosKeyboardTest, ShiftAndPrefixStatesInTheDataArea) {
    struct Case {
        const char* what;
        std::vector<int> bytes;
        int flags1, flags2, flags3, leds;
    };
    // A lock has a toggle bit in flags1 and a held bit in flags2. 3Ah sets 40h in both; BAh clears
    // only the held one, so Caps Lock stays on. Ctrl and Alt show in flags1 for either side, while
    // flags2 marks the left key and flags3 the right.
    const Case cases[] = {
        {"nothing", {}, 0x00, 0x00, 0x00, 0x00},
        {"left Shift", {0x2A}, 0x02, 0x00, 0x00, 0x00},
        {"right Shift", {0x36}, 0x01, 0x00, 0x00, 0x00},
        {"both Shifts, left up", {0x2A, 0x36, 0xAA}, 0x01, 0x00, 0x00, 0x00},
        {"left Ctrl", {0x1D}, 0x04, 0x01, 0x00, 0x00},
        {"right Ctrl", {0xE0, 0x1D}, 0x04, 0x00, 0x04, 0x00},
        {"left Alt", {0x38}, 0x08, 0x02, 0x00, 0x00},
        {"right Alt", {0xE0, 0x38}, 0x08, 0x00, 0x08, 0x00},
        {"right Alt up", {0xE0, 0x38, 0xE0, 0xB8}, 0x00, 0x00, 0x00, 0x00},
        {"Caps Lock held", {0x3A}, 0x40, 0x40, 0x00, 0x04},
        {"Caps Lock pressed", {0x3A, 0xBA}, 0x40, 0x00, 0x00, 0x04},
        {"Num Lock pressed", {0x45, 0xC5}, 0x20, 0x00, 0x00, 0x02},
        {"Scroll Lock pressed", {0x46, 0xC6}, 0x10, 0x00, 0x00, 0x01},
        {"all locks twice", {0x3A, 0xBA, 0x45, 0xC5, 0x46, 0xC6, 0x3A, 0xBA, 0x45, 0xC5, 0x46, 0xC6}, 0, 0, 0, 0},
        {"E0 waiting", {0xE0}, 0x00, 0x00, 0x02, 0x00},
        {"E1 waiting", {0xE1}, 0x00, 0x00, 0x01, 0x00},
        {"E1 1D still in the sequence", {0xE1, 0x1D}, 0x00, 0x00, 0x01, 0x00},
        {"Pause leaves Num Lock and Ctrl alone", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 0x00, 0x00, 0x00, 0x00},
        {"Print Screen leaves Shift alone", {0xE0, 0x2A, 0xE0, 0x37}, 0x00, 0x00, 0x00, 0x00},
        {"acknowledge", {0xFA}, 0x00, 0x00, 0x00, 0x10},
        {"Insert", {0xE0, 0x52}, 0x80, 0x80, 0x00, 0x00},
        {"Insert held and repeated", {0xE0, 0x52, 0xE0, 0x52, 0xE0, 0xD2}, 0x80, 0x00, 0x00, 0x00},
        {"Insert twice", {0xE0, 0x52, 0xE0, 0xD2, 0x52, 0xD2}, 0x00, 0x00, 0x00, 0x00},
        {"keypad 0 with Num Lock is no Insert", {0x45, 0xC5, 0x52}, 0x20, 0x00, 0x00, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Machine fresh;
        const pc::CurrentMachine scope(fresh);
        for (int b : c.bytes) fresh.keyboard().schedule_byte(0, static_cast<std::uint8_t>(b));
        fresh.run_until(0);
        // The four bytes lie at offsets 17h, 18h, 96h and 97h of the BIOS data area.
        EXPECT_EQ(fresh.memory().read8(kBda + 0x17), c.flags1);
        EXPECT_EQ(fresh.memory().read8(kBda + 0x18), c.flags2);
        EXPECT_EQ(fresh.memory().read8(kBda + 0x96), c.flags3);
        EXPECT_EQ(fresh.memory().read8(kBda + 0x97), c.leds);
    }
}

TEST_F(BiosKeyboardTest, AFullBufferDropsTheKey) {
    // Sixteen slots hold only fifteen words, because a ring whose head and tail meet counts as
    // empty. The codes run from 02h to 0Bh and start again, so the fifteenth (i = 14) is 02h + 4 =
    // 06h, the key 5, giving 0635h as the last word.
    for (int i = 0; i < 15; ++i) feed({0x02 + i % 10});
    feed({0x1E}); // the sixteenth key finds the buffer full
    const std::vector<std::uint16_t> words = take_all();
    ASSERT_EQ(words.size(), 15u);
    EXPECT_EQ(words.front(), 0x0231);
    EXPECT_EQ(words.back(), 0x0635);
    // Once drained, the buffer takes keys again.
    feed({0x1E});
    EXPECT_EQ(hex(take_all()), hex({0x1E61}));
}

TEST_F(BiosKeyboardTest, CtrlBreakEmptiesTheBufferAndStoresAZeroWord) {
    feed({0x1E, 0x30});
    // E0 46 is Break by itself; no Ctrl make code goes before it. The words for a and b are thrown
    // away and one zero word takes their place.
    feed({0xE0, 0x46, 0xE0, 0xC6});
    EXPECT_EQ(hex(take_all()), hex({0x0000}));
    EXPECT_EQ(bda(0x71) & 0x80, 0x80);
}

TEST_F(BiosKeyboardTest, TheBufferWrapsRoundItsSixteenWords) {
    // Forty rounds of two words pass eighty through the buffer, five times round it, with never
    // more than two waiting.
    for (int round = 0; round < 40; ++round) {
        feed({0x1E, 0x30});
        ASSERT_EQ(hex(take_all()), hex({0x1E61, 0x3062})) << round;
    }
}

// getch through the whole road: host key events, the keyboard, the BIOS.
TEST_F(BiosKeyboardTest, GetchWaitsForAKeyAndGivesExtendedKeysInTwoCalls) {
    // All the events are scheduled ahead; the clock moves only as getch waits for them.
    pc::Keyboard& kb = m.keyboard();
    kb.key_down(1000, *pc::key_by_name("a"));
    kb.key_up(2000, *pc::key_by_name("a"));
    kb.key_down(3000, *pc::key_by_name("right"));
    kb.key_up(3001, *pc::key_by_name("right"));
    kb.key_down(4000, *pc::key_by_name("kp4"));
    kb.key_up(4001, *pc::key_by_name("kp4"));
    kb.key_down(5000, *pc::key_by_name("lshift"));
    kb.key_down(6000, *pc::key_by_name("f11"));
    kb.key_up(6001, *pc::key_by_name("f11"));
    kb.key_down(7000, *pc::key_by_name("z"));

    struct Read {
        int ch;
        pc::Cycles at;
    };
    // An extended key gives 0 and then its scan code, the second call without any wait, so both
    // carry the same cycle. Shift at 5000 makes no word, so that read waits on until F11 at 6000;
    // Shift is never released, which makes the last key 'Z'.
    const Read reads[] = {{'a', 1000}, {0, 3000}, {0x4D, 3000}, {0, 4000}, {0x4B, 4000},
                          {0, 6000},   {0x87, 6000}, {'Z', 7000}};
    for (const Read& r : reads) {
        EXPECT_EQ(pc::getch(), r.ch);
        EXPECT_EQ(m.now(), r.at);
    }
}

} // namespace

// A front end learns that the program waits for a key from the machine: the
// flag is up only inside getch()'s wait, whichever way that wait ends.
class WaitWatcher : public pc::RealTimeHost {
public:
    explicit WaitWatcher(pc::Machine& m) : m_(m) {}
    // Returning true says the due time has come, so no real time passes. A stop requested here
    // takes effect in the wait that is under way.
    bool wait_until(pc::Cycles) override {
        seen.push_back(m_.waiting_for_key());
        if (stop_at_wait) m_.request_stop(pc::StopReason::HostClosed);
        return true;
    }
    std::vector<bool> seen;
    bool stop_at_wait = false;

private:
    pc::Machine& m_;
};

TEST_F(BiosKeyboardTest, WaitingForAKeyIsSignalledOnlyInsideGetch) {
    WaitWatcher host{m};
    m.set_real_time_host(&host);
    EXPECT_FALSE(m.waiting_for_key());
    // delay(10) ends at cycle 11931, well before this key, so getch still has to wait for it. Tick
    // 1 at 65536 falls within that wait, and the flag must stay up across it.
    m.keyboard().key_down(70000, *pc::key_by_name("a"));
    pc::delay(10); // a wait outside getch
    ASSERT_FALSE(host.seen.empty());
    EXPECT_FALSE(host.seen.back());
    host.seen.clear();
    EXPECT_EQ(pc::getch(), 'a');
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(host.seen.empty());
    for (bool waiting : host.seen) EXPECT_TRUE(waiting);
    EXPECT_FALSE(m.waiting_for_key());

    // No key is left, so getch waits, the host asks for a stop, and the flag has to come down as
    // HostStop leaves getch.
    host.stop_at_wait = true;
    EXPECT_THROW(pc::getch(), pc::HostStop);
    EXPECT_FALSE(m.waiting_for_key());
    // The host is a local and the fixture's machine outlives it, so the machine must let go of it
    // here.
    m.set_real_time_host(nullptr);
}
