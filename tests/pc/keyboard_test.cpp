/*
 * Checks the table of PC keys and the keyboard that turns key events into timed scan code bytes.
 * The table tests compare names, make and break bytes and the raw "sc:" names. The keyboard tests
 * give events with their cycles first, then run the machine; a probe on interrupt 9 records each
 * byte with the cycle it came at, and the whole list is compared, so an extra repeat fails as
 * surely as a missing byte. The last tests read back the short history of latched bytes.
 */
#include "pc/keyboard.h"
#include "pc/keytable.h"
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using pc::Cycles;
using pc::Keyboard;

// ---------------------------------------------------------------- key table

const pc::KeyDef& key(std::string_view name) {
    const pc::KeyDef* k = pc::key_by_name(name);
    // A wrong name in a test fails with that name in the message instead of going on with a null
    // pointer.
    if (!k) throw std::runtime_error("no key " + std::string(name));
    return *k;
}

// The braces hold two pointers, which cannot become ints, so the vector takes them as a range and
// copies only the bytes in use.
std::vector<int> make_bytes(const pc::KeyDef& k) { return {k.make, k.make + k.make_len}; }
std::vector<int> break_bytes(const pc::KeyDef& k) { return {k.brk, k.brk + k.brk_len}; }

TEST(KeyTable, HoldsExactlyTheNamedKeys) {
    std::set<std::string> expected = {
        "esc", "kpdot", "kpenter", "kpplus", "kpminus", "kpstar", "kpslash", "numlock", "home",
        "end", "pgup", "pgdn", "ins", "del", "left", "right", "up", "down", "enter", "space",
        "tab", "backspace", "minus", "equals", "lbracket", "rbracket", "backslash", "semicolon",
        "quote", "backquote", "comma", "period", "slash", "lshift", "rshift", "lctrl", "rctrl",
        "lalt", "ralt", "lwin", "rwin", "menu", "capslock", "scrolllock", "prtsc", "pause"};
    // Adds the digits of the main keys and of the keypad, 0 with kp0 up to 9 with kp9.
    for (char c = '0'; c <= '9'; ++c) {
        expected.insert(std::string(1, c));
        expected.insert(std::string("kp") + c);
    }
    for (char c = 'a'; c <= 'z'; ++c) expected.insert(std::string(1, c));
    for (int f = 1; f <= 12; ++f) expected.insert("f" + std::to_string(f));

    std::set<std::string> names;
    for (const pc::KeyDef& k : pc::key_table())
        EXPECT_TRUE(names.insert(std::string(k.name)).second) << "twice: " << k.name;
    // Comparing whole sets catches a missing name and an extra one alike. Names that occur twice
    // would vanish in a set, which is why the loop checks each insertion.
    EXPECT_EQ(names, expected);
}

// Each named key is found again by its name and names itself in scripts.
// (The front ends' own codes: tests/window/sdl_keys_test.cpp and
// tests/web/browser_keys_test.cpp.)
TEST(KeyTable, EveryKeyRoundTripsThroughItsName) {
    for (const pc::KeyDef& k : pc::key_table()) {
        SCOPED_TRACE(std::string(k.name));
        // Compares addresses: the lookup gives the table's own entry, not a copy.
        EXPECT_EQ(pc::key_by_name(k.name), &k);
        EXPECT_EQ(pc::key_script_name(k), k.name);
        EXPECT_GE(k.make_len, 1);
        // Pause has the longest make, six bytes, and Print Screen the longest break, four. A break
        // may be empty, so it has no lower bound.
        EXPECT_LE(k.make_len, 6);
        EXPECT_LE(k.brk_len, 4);
    }
}

// A break is the make with bit 7 set on its code, the E0 prefix kept.
TEST(KeyTable, BreakIsMakeWithBitSevenExceptPrintScreenAndPause) {
    for (const pc::KeyDef& k : pc::key_table()) {
        // The break of Print Screen sends its two prefixed codes in reverse order, and Pause has
        // no break at all, so neither follows the rule.
        if (k.name == "prtsc" || k.name == "pause") continue;
        SCOPED_TRACE(std::string(k.name));
        ASSERT_EQ(k.brk_len, k.make_len);
        ASSERT_TRUE(k.make_len == 1 || (k.make_len == 2 && k.make[0] == 0xE0));
        std::vector<int> brk = make_bytes(k);
        // Only the last byte changes: the right arrow's E0 4D becomes E0 CD.
        brk.back() |= 0x80;
        EXPECT_EQ(break_bytes(k), brk);
        EXPECT_TRUE(k.repeats);
        // A make code below 80h leaves bit 7 free to mark the break.
        EXPECT_LT(k.make[k.make_len - 1], 0x80);
    }
}

TEST(KeyTable, KeysSendTheirSetOneBytes) {
    struct Case {
        const char* name;
        std::vector<int> make, brk;
        bool repeats;
    };
    // Keypad 4 and the grey left arrow share code 4Bh, and 7 and Home share 47h; only the E0
    // prefix tells them apart.
    const Case cases[] = {
        {"esc", {0x01}, {0x81}, true},
        {"kp7", {0x47}, {0xC7}, true},
        {"kp4", {0x4B}, {0xCB}, true},
        {"kp5", {0x4C}, {0xCC}, true},
        {"kp6", {0x4D}, {0xCD}, true},
        {"kp0", {0x52}, {0xD2}, true},
        {"kpdot", {0x53}, {0xD3}, true},
        {"kpstar", {0x37}, {0xB7}, true},
        {"home", {0xE0, 0x47}, {0xE0, 0xC7}, true},
        {"left", {0xE0, 0x4B}, {0xE0, 0xCB}, true},
        {"right", {0xE0, 0x4D}, {0xE0, 0xCD}, true},
        {"up", {0xE0, 0x48}, {0xE0, 0xC8}, true},
        {"del", {0xE0, 0x53}, {0xE0, 0xD3}, true},
        {"kpenter", {0xE0, 0x1C}, {0xE0, 0x9C}, true},
        {"kpslash", {0xE0, 0x35}, {0xE0, 0xB5}, true},
        {"rctrl", {0xE0, 0x1D}, {0xE0, 0x9D}, true},
        {"ralt", {0xE0, 0x38}, {0xE0, 0xB8}, true},
        {"lwin", {0xE0, 0x5B}, {0xE0, 0xDB}, true},
        {"menu", {0xE0, 0x5D}, {0xE0, 0xDD}, true},
        {"a", {0x1E}, {0x9E}, true},
        {"q", {0x10}, {0x90}, true},
        {"z", {0x2C}, {0xAC}, true},
        {"1", {0x02}, {0x82}, true},
        {"0", {0x0B}, {0x8B}, true},
        {"backquote", {0x29}, {0xA9}, true},
        {"f10", {0x44}, {0xC4}, true},
        {"f11", {0x57}, {0xD7}, true},
        {"f12", {0x58}, {0xD8}, true},
        {"lshift", {0x2A}, {0xAA}, true},
        {"rshift", {0x36}, {0xB6}, true},
        {"numlock", {0x45}, {0xC5}, true},
        {"prtsc", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}, true},
        {"pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pc::KeyDef& k = key(c.name);
        EXPECT_EQ(make_bytes(k), c.make);
        EXPECT_EQ(break_bytes(k), c.brk);
        EXPECT_EQ(k.repeats, c.repeats);
    }
}

TEST(KeyTable, RawNamesGiveThatMakeCode) {
    struct Case {
        const char* name;
        std::vector<int> make, brk;
        const char* script_name;
    };
    // Hex digits are read in either case and written back in capitals. A raw key keeps its raw
    // name even where a named key has the same bytes: sc:01 does not turn into esc.
    const Case cases[] = {
        {"sc:01", {0x01}, {0x81}, "sc:01"},
        {"sc:4D", {0x4D}, {0xCD}, "sc:4D"},
        {"sc:4d", {0x4D}, {0xCD}, "sc:4D"},
        {"sc:7F", {0x7F}, {0xFF}, "sc:7F"},
        {"sc:E04D", {0xE0, 0x4D}, {0xE0, 0xCD}, "sc:E04D"},
        {"sc:e04d", {0xE0, 0x4D}, {0xE0, 0xCD}, "sc:E04D"},
        {"sc:E001", {0xE0, 0x01}, {0xE0, 0x81}, "sc:E001"},
        {"sc:E07f", {0xE0, 0x7F}, {0xE0, 0xFF}, "sc:E07F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pc::KeyDef* k = pc::key_by_name(c.name);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(make_bytes(*k), c.make);
        EXPECT_EQ(break_bytes(*k), c.brk);
        EXPECT_TRUE(k->repeats);
        EXPECT_EQ(pc::key_script_name(*k), c.script_name);
    }
    // Both spellings give one and the same definition, so their pointers can be compared.
    EXPECT_EQ(pc::key_by_name("sc:4d"), pc::key_by_name("sc:4D"));
}

TEST(KeyTable, EveryRawCodeRoundTripsThroughItsScriptName) {
    for (int prefixed = 0; prefixed < 2; ++prefixed) {
        // Code 0 is no key and codes from 80h are breaks, so 1 to 7Fh covers the range, once
        // without and once with the prefix.
        for (int c = 1; c <= 0x7F; ++c) {
            char name[16];
            std::snprintf(name, sizeof name, prefixed ? "sc:E0%02x" : "sc:%02x", c);
            const pc::KeyDef* k = pc::key_by_name(name);
            ASSERT_NE(k, nullptr) << name;
            EXPECT_EQ(k->make[k->make_len - 1], c) << name;
            // The script name may differ from the name asked for in its capitals, but it must lead
            // back to the same definition.
            EXPECT_EQ(pc::key_by_name(pc::key_script_name(*k)), k) << name;
        }
    }
}

TEST(KeyTable, BadNamesAreRejected) {
    // Names are matched whole and by case. After "sc:" come two hex digits, or E0 and two more,
    // for a code from 01 to 7F; a sign, a space or 0x is refused, although common number parsers
    // would take them.
    for (const char* bad : {"", "Esc", "ESC", " esc", "esc ", "kp", "kp10", "f13", "f0", "shift", "ctrl",
                            "sc:", "sc:0", "sc:00", "sc:80", "sc:FF", "sc:123", "sc:E0", "sc:E000",
                            "sc:E080", "sc:E14D", "sc:E04D0", "sc:G0", "sc: 1", "sc:+1", "SC:01",
                            "sc01", "sc:0x1"}) {
        EXPECT_EQ(pc::key_by_name(bad), nullptr) << '"' << bad << '"';
    }
}

// ------------------------------------------------------------- the keyboard

struct Sent {
    Cycles at;
    int byte;
    bool operator==(const Sent& o) const { return at == o.at && byte == o.byte; }
};
// Goes back to decimal after the byte, since std::hex would otherwise stay set on the stream for
// whatever is printed next.
void PrintTo(const Sent& s, std::ostream* os) { *os << "{" << s.at << ", 0x" << std::hex << s.byte << std::dec << "}"; }

std::vector<Sent> g_sent;
// Takes the place of the BIOS handler, so these tests see the raw bytes and no key words are made
// from them.
void record_byte(pc::Regs&) { g_sent.push_back({pc::machine().now(), pc::machine().keyboard().port60()}); }

// A machine whose interrupt 9 records each byte with its cycle.
class KeyboardTest : public ::testing::Test {
protected:
    KeyboardTest() {
        g_sent.clear();
        m.set_vector(0x09, m.code_address(record_byte, pc::kProgramCodeSeg));
    }
    // Clears the list first, so each call returns only the bytes delivered since the last one.
    // Bytes due exactly at the end cycle are included.
    std::vector<Sent> run_until(Cycles end) {
        g_sent.clear();
        m.run_until(end);
        return g_sent;
    }
    // Builds the expected bytes of one key event: a make or break of several bytes comes as
    // several interrupts, all on one cycle.
    static std::vector<Sent> at(Cycles c, std::vector<int> bytes) {
        std::vector<Sent> out;
        for (int b : bytes) out.push_back({c, b});
        return out;
    }
    // Joins the parts in the order given, which must be the order of delivery, because the lists
    // are compared item by item.
    static std::vector<Sent> cat(std::vector<std::vector<Sent>> parts) {
        std::vector<Sent> out;
        for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    pc::Machine m;
    pc::CurrentMachine current{m};
    // Has to follow the machine, since members are initialised in the order they are declared.
    Keyboard& kb = m.keyboard();
};

constexpr Cycles kDelay = Keyboard::kRepeatDelay;
constexpr Cycles kPeriod = Keyboard::kRepeatPeriod;

TEST_F(KeyboardTest, RepeatTimesAreTheUsualPowerOnSetting) {
    EXPECT_EQ(kDelay, pc::ms_to_cycles(500));
    EXPECT_EQ(kPeriod, 109463u); // 1193182 / 10.9
}

// Each key's bytes, make at its down cycle and break at its up cycle, one
// interrupt each.
TEST_F(KeyboardTest, KeyDownAndUpSendMakeThenBreak) {
    for (const pc::KeyDef& k : pc::key_table()) {
        SCOPED_TRACE(std::string(k.name));
        // The time starts from the present because the machine is shared by all the keys. The key
        // comes up after 500 cycles, long before the repeat delay is over, so no repeat mixes in.
        const Cycles t = m.now() + 1000;
        kb.key_down(t, k);
        // True before the machine has run: the state follows the events as they are given, not the
        // bytes as they are delivered.
        EXPECT_TRUE(kb.is_down(k));
        kb.key_up(t + 500, k);
        EXPECT_FALSE(kb.is_down(k));
        EXPECT_EQ(run_until(t + 1000), cat({at(t, make_bytes(k)), at(t + 500, break_bytes(k))}));
    }
}

TEST_F(KeyboardTest, HeldKeyRepeatsAfterTheDelayThenAtThePeriod) {
    kb.key_down(100, key("kp6"));
    // Ends one cycle short of the first repeat, to show that it does not come early.
    EXPECT_EQ(run_until(100 + kDelay - 1), at(100, {0x4D}));
    EXPECT_EQ(run_until(100 + kDelay + 2 * kPeriod),
              cat({at(100 + kDelay, {0x4D}), at(100 + kDelay + kPeriod, {0x4D}),
                   at(100 + kDelay + 2 * kPeriod, {0x4D})}));
    // One cycle before the next repeat would be due. That repeat and all later ones must be gone,
    // and only the break is left.
    kb.key_up(100 + kDelay + 3 * kPeriod - 1, key("kp6"));
    EXPECT_EQ(run_until(100 + kDelay + 10 * kPeriod), at(100 + kDelay + 3 * kPeriod - 1, {0xCD}));
}

TEST_F(KeyboardTest, GreyKeysRepeatWithTheirPrefix) {
    kb.key_down(0, key("right"));
    // The release falls on the cycle of the second repeat and goes first, so the key repeats once
    // and then sends its break.
    kb.key_up(kDelay + kPeriod, key("right"));
    EXPECT_EQ(run_until(kDelay + 5 * kPeriod),
              cat({at(0, {0xE0, 0x4D}), at(kDelay, {0xE0, 0x4D}), at(kDelay + kPeriod, {0xE0, 0xCD})}));
}

TEST_F(KeyboardTest, PrintScreenRepeatsItsWholeMake) {
    kb.key_down(0, key("prtsc"));
    kb.key_up(kDelay + 1, key("prtsc"));
    EXPECT_EQ(run_until(kDelay + 2),
              cat({at(0, {0xE0, 0x2A, 0xE0, 0x37}), at(kDelay, {0xE0, 0x2A, 0xE0, 0x37}),
                   at(kDelay + 1, {0xE0, 0xB7, 0xE0, 0xAA})}));
}

TEST_F(KeyboardTest, PauseNeverRepeatsAndSendsNothingComingUp) {
    kb.key_down(0, key("pause"));
    // Far past the time at which another key would have repeated many times.
    EXPECT_EQ(run_until(kDelay + 20 * kPeriod), at(0, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
    kb.key_up(m.now() + 1, key("pause"));
    // Pause sends nothing on its way up, but it still has to count as up, or it could not be
    // pressed again.
    EXPECT_FALSE(kb.is_down(key("pause")));
    EXPECT_EQ(run_until(m.now() + kDelay), std::vector<Sent>{});
}

TEST_F(KeyboardTest, OnlyTheKeyPressedLastRepeats) {
    kb.key_down(0, key("a"));
    kb.key_down(1000, key("b")); // takes the repeat over from a
    // The delay counts from when b went down, at 1000. The first key is still held but sends no
    // more.
    EXPECT_EQ(run_until(1000 + kDelay + kPeriod),
              cat({at(0, {0x1E}), at(1000, {0x30}), at(1000 + kDelay, {0x30}),
                   at(1000 + kDelay + kPeriod, {0x30})}));
}

TEST_F(KeyboardTest, ReleasingAnotherKeyDoesNotStopTheRepeat) {
    kb.key_down(0, key("a"));
    kb.key_down(1000, key("b"));
    // The break of a is sent, while the repeat of b keeps its own time, 1000 plus the delay.
    kb.key_up(2000, key("a"));
    EXPECT_EQ(run_until(1000 + kDelay), cat({at(0, {0x1E}), at(1000, {0x30}), at(2000, {0x9E}),
                                             at(1000 + kDelay, {0x30})}));
}

TEST_F(KeyboardTest, TheOlderKeyDoesNotResumeWhenTheNewerComesUp) {
    kb.key_down(0, key("a"));
    kb.key_down(kDelay + 10, key("b")); // a repeated once at kDelay
    kb.key_up(kDelay + 20, key("b"));
    EXPECT_EQ(run_until(4 * kDelay), cat({at(0, {0x1E}), at(kDelay, {0x1E}), at(kDelay + 10, {0x30}),
                                          at(kDelay + 20, {0xB0})}));
    // The key is still down, just silent: letting go of the newer key does not hand the repeat
    // back.
    EXPECT_TRUE(kb.is_down(key("a")));
}

TEST_F(KeyboardTest, PauseGoingDownEndsTheRepeat) {
    kb.key_down(0, key("a"));
    // Pause has no repeat of its own, yet as the last key pressed it ends the repeat of a.
    kb.key_down(1000, key("pause"));
    const std::vector<Sent> sent = run_until(4 * kDelay);
    EXPECT_EQ(sent, cat({at(0, {0x1E}), at(1000, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5})}));
}

// On the repeat's own cycle the key event goes first and decides.
TEST(KeyboardRepeat, AKeyEventOnTheRepeatCycleComesFirst) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*events)(Keyboard&);
        std::vector<Sent> expected;
    };
    // In the third row a goes down at 10, so its first repeat is due at 10 plus the delay. The
    // break of b is given for that same cycle and is sent first; since b does not own the repeat,
    // the 1Eh still follows.
    const Case cases[] = {
        {"the key comes up on its repeat cycle: no repeat",
         [](Keyboard& k) {
             k.key_down(0, key("a"));
             k.key_up(kDelay, key("a"));
         },
         {{0, 0x1E}, {kDelay, 0x9E}}},
        {"another key goes down on the repeat cycle and takes it over",
         [](Keyboard& k) {
             k.key_down(0, key("a"));
             k.key_down(kDelay, key("b"));
         },
         {{0, 0x1E}, {kDelay, 0x30}}},
        {"another key comes up on the repeat cycle, then the repeat",
         [](Keyboard& k) {
             k.key_down(0, key("b"));
             k.key_down(10, key("a"));
             k.key_up(10 + kDelay, key("b"));
         },
         {{0, 0x30}, {10, 0x1E}, {10 + kDelay, 0xB0}, {10 + kDelay, 0x1E}}},
        {"a raw byte on the repeat cycle, then the repeat",
         [](Keyboard& k) {
             k.key_down(0, key("a"));
             k.schedule_byte(kDelay, 0xFA);
         },
         {{0, 0x1E}, {kDelay, 0xFA}, {kDelay, 0x1E}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Machine m;
        const pc::CurrentMachine scope(m);
        m.set_vector(0x09, m.code_address(record_byte, pc::kProgramCodeSeg));
        c.events(m.keyboard());
        g_sent.clear();
        // Half a period past the delay takes in the first repeat in every row, even the one that
        // starts at 10, and stops short of a second.
        m.run_until(kDelay + kPeriod / 2);
        EXPECT_EQ(g_sent, c.expected);
    }
}

TEST_F(KeyboardTest, AKeyGoesDownOnlyWhileUpAndUpOnlyWhileDown) {
    kb.key_up(10, key("a"));   // not down: nothing
    kb.key_down(20, key("a"));
    kb.key_down(30, key("a")); // already down: nothing, and the repeat keeps its time
    // This is the cycle of the first repeat counted from the press at 20. The release goes first,
    // so no repeat appears between the make and the break.
    kb.key_up(20 + kDelay, key("a"));
    kb.key_up(40 + kDelay, key("a"));
    EXPECT_EQ(run_until(2 * kDelay), cat({at(20, {0x1E}), at(20 + kDelay, {0x9E})}));
}

TEST_F(KeyboardTest, DefinitionsWithTheSameMakeAreTheSameKey) {
    // Keys are told apart by their make bytes, not by the definition passed in. 47h is therefore
    // keypad 7 under either name, while Home, E0 47, is another key and can be held at the same
    // time.
    kb.key_down(0, *pc::key_by_name("sc:47"));
    EXPECT_TRUE(kb.is_down(key("kp7")));
    EXPECT_FALSE(kb.is_down(key("home")));
    kb.key_down(0, *pc::key_by_name("sc:E047"));
    EXPECT_TRUE(kb.is_down(key("home")));
    kb.key_up(10, key("kp7"));
    EXPECT_FALSE(kb.is_down(*pc::key_by_name("sc:47")));
    EXPECT_TRUE(kb.is_down(key("home")));
    EXPECT_EQ(run_until(10), cat({at(0, {0x47, 0xE0, 0x47}), at(10, {0xC7})}));
}

TEST_F(KeyboardTest, ReleaseAllBreaksEveryHeldKeyInTheOrderTheyWentDown) {
    kb.key_down(0, key("lshift"));
    kb.key_down(5, key("right"));
    kb.key_down(6, key("a"));
    // Already up when everything is released, so it must not get a second break: cycle 100 has
    // only AAh for Shift and 9Eh for a.
    kb.key_up(7, key("right"));
    kb.release_all(100);
    for (const char* name : {"lshift", "right", "a"}) EXPECT_FALSE(kb.is_down(key(name))) << name;
    // Runs well past the repeat delay to show that nothing goes on repeating after the release.
    EXPECT_EQ(run_until(2 * kDelay),
              cat({at(0, {0x2A}), at(5, {0xE0, 0x4D}), at(6, {0x1E}), at(7, {0xE0, 0xCD}),
                   at(100, {0xAA, 0x9E})}));
}

TEST_F(KeyboardTest, AnEventGivenEarlierIsDueAtTheLastEventsCycle) {
    // Due times never run backwards. The two later calls ask for cycles 500 and 200 but are moved
    // up to 1000, so the bytes keep the order in which they were given.
    kb.key_down(1000, key("a"));
    kb.key_up(500, key("a"));
    kb.schedule_byte(200, 0x01);
    EXPECT_EQ(run_until(2000), cat({at(1000, {0x1E, 0x9E, 0x01})}));
}

// A definition made elsewhere with lengths past its arrays sends only the
// bytes it holds.
TEST_F(KeyboardTest, OverlongDefinitionIsClamped) {
    // The lengths 200 and 99 go past the arrays of six and four bytes; the keyboard has to cut
    // them to those sizes for the make and the break.
    pc::KeyDef odd{"",  {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}, 200, {0x90, 0x91, 0x92, 0x93}, 99,
                   true};
    kb.key_down(0, odd);
    kb.key_up(1, odd);
    EXPECT_EQ(run_until(1), cat({at(0, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}), at(1, {0x90, 0x91, 0x92, 0x93})}));
}

TEST_F(KeyboardTest, PortSixtyKeepsTheByteForChainedReaders) {
    kb.schedule_byte(5, 0x9E);
    m.halt();
    // The probe on interrupt 9 has read the byte once already, and reading does not use it up.
    // With nothing held and nothing queued, the next due time is kNever.
    EXPECT_EQ(kb.port60(), 0x9E);
    EXPECT_EQ(kb.port60(), 0x9E);
    EXPECT_EQ(kb.next_due(), pc::kNever);
}

} // namespace

// ------------------------------------------------ the bytes latched lately

std::vector<int> recent(const Keyboard& kb) {
    // The result is an array with a count, and only the first count entries are copied.
    const Keyboard::RecentBytes r = kb.recent_bytes();
    return {r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(r.count)};
}

TEST_F(KeyboardTest, RecentBytesAreTheLatchedOnesOldestFirst) {
    EXPECT_EQ(recent(kb), std::vector<int>{});
    // Handing over an event latches nothing. The history grows only when the machine runs and the
    // bytes are delivered.
    kb.key_down(0, key("left"));
    kb.key_up(10, key("left"));
    kb.key_down(20, key("kp4"));
    // Given, not yet delivered: nothing is latched.
    EXPECT_EQ(recent(kb), std::vector<int>{});
    run_until(10);
    EXPECT_EQ(recent(kb), (std::vector<int>{0xE0, 0x4B, 0xE0, 0xCB}));
    run_until(20);
    EXPECT_EQ(recent(kb), (std::vector<int>{0xE0, 0x4B, 0xE0, 0xCB, 0x4B}));
    // Repeats are latched bytes too.
    run_until(20 + kDelay);
    EXPECT_EQ(recent(kb).back(), 0x4B);
    // Five bytes from the presses and the release, and one repeat of keypad 4 at 20 plus the
    // delay.
    EXPECT_EQ(recent(kb).size(), 6u);
}

TEST_F(KeyboardTest, RecentBytesKeepTheLastSixteen) {
    // 20 bytes: the make and break of ten letters.
    const std::vector<std::string> letters = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
    std::vector<int> sent;
    Cycles t = 0;
    for (const std::string& name : letters) {
        const pc::KeyDef& k = key(name);
        kb.key_down(t, k);
        kb.key_up(t + 1, k);
        // Letters have one-byte codes, so the first byte is the whole make or break.
        sent.push_back(k.make[0]);
        sent.push_back(k.brk[0]);
        // Each letter takes two cycles, down on the even and up on the odd one, so exactly one
        // byte falls on each cycle and sent[c] is the byte of cycle c.
        t += 2;
    }
    for (Cycles c = 0; c < t; ++c) {
        run_until(c);
        const std::vector<int> r = recent(kb);
        // After cycle c there have been c + 1 bytes, of which at most sixteen are kept. At the
        // last cycle, 19, the window is sent[4] to sent[19], and the first four bytes have dropped
        // out.
        const std::size_t n = std::min<std::size_t>(c + 1, Keyboard::kRecentBytes);
        ASSERT_EQ(r.size(), n) << "at cycle " << c;
        EXPECT_EQ(r, std::vector<int>(sent.begin() + static_cast<std::ptrdiff_t>(c + 1 - n),
                                      sent.begin() + static_cast<std::ptrdiff_t>(c + 1)))
            << "at cycle " << c;
    }
}
