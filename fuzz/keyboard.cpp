// The keyboard path: arbitrary bytes into port 60h, each raising
// interrupt 9 (the BIOS's handler, or the game's NEW_KEY chained in front
// of it), with getch taking key words while one is buffered (on the
// virtual clock an empty buffer would wait forever).
//
// Input: a flag byte (bit 0: the game's handler installed), then pairs of
// a keyboard byte and a control byte whose low two bits say how many key
// words getch takes after it (while there are any).
//
// Checked: the buffer's head and tail stay inside it at even offsets; the
// words a byte stores are appended at the tail and the ones before stay as
// they were (unless Ctrl-Break, which leaves only 0000h, or NEW_KEY, which
// empties the buffer first); getch hands the words out in the order stored,
// an extended key as 0 and then its scan code.
#include "fuzz_support.h"

#include "pc/bios_keyboard.h"

#include <deque>

namespace {

constexpr std::uint16_t kBreakFlag = 0x71;

std::uint16_t head() {
    return pc::peek(pc::kBiosDataSeg, pc::kKbdHeadOff);
}
std::uint16_t tail() {
    return pc::peek(pc::kBiosDataSeg, pc::kKbdTailOff);
}
std::uint16_t next(std::uint16_t at) {
    return at + 2 >= pc::kKbdBufferEnd ? pc::kKbdBufferStart : static_cast<std::uint16_t>(at + 2);
}
void check_pointers() {
    for (const std::uint16_t p : {head(), tail()})
        FUZZ_CHECK(p >= pc::kKbdBufferStart && p < pc::kKbdBufferEnd && p % 2 == 0);
}
std::deque<std::uint16_t> buffered(std::uint16_t from, std::uint16_t to) {
    std::deque<std::uint16_t> words;
    for (std::uint16_t at = from; at != to; at = next(at)) {
        words.push_back(pc::peek(pc::kBiosDataSeg, at));
        FUZZ_CHECK(words.size() < 16);
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::ProgramMachine pm;
    pc::Machine& m = pm.m();
    const bool game_handler = data[0] & 1;
    if (game_handler) game15::SET_KEY();

    std::deque<std::uint16_t> expected;
    for (std::size_t i = 1; i < size; i += 2) {
        const std::uint16_t old_head = head(), old_tail = tail();
        pc::pokeb(pc::kBiosDataSeg, kBreakFlag, 0);
        m.keyboard().schedule_byte(m.now() + 1, data[i]);
        m.run_until(m.now() + 1);
        check_pointers();
        FUZZ_CHECK(m.keyboard().port60() == data[i]);
        if (game_handler) FUZZ_CHECK(game15::key == data[i]);

        if (pc::peekb(pc::kBiosDataSeg, kBreakFlag) & 0x80) {
            expected = buffered(head(), tail());
            FUZZ_CHECK(expected.size() == 1 && expected.front() == 0);
        } else {
            FUZZ_CHECK(head() == old_head);
            if (game_handler) {
                expected = buffered(old_head, tail());
                FUZZ_CHECK(expected.size() <= 1);
            } else {
                FUZZ_CHECK(buffered(old_head, old_tail) == expected);
                for (const std::uint16_t w : buffered(old_tail, tail()))
                    expected.push_back(w);
            }
        }
        FUZZ_CHECK(buffered(head(), tail()) == expected);

        const int takes = i + 1 < size ? data[i + 1] & 3 : 0;
        for (int t = 0; t < takes && head() != tail(); ++t) {
            const std::uint16_t word = expected.front();
            expected.pop_front();
            const int ascii = word & 0xFF, scan = word >> 8;
            const int got = pc::getch();
            if ((ascii == 0x00 || ascii == 0xE0) && scan != 0) {
                FUZZ_CHECK(got == 0);
                FUZZ_CHECK(pc::getch() == scan);
            } else {
                FUZZ_CHECK(got == ascii);
            }
            check_pointers();
            FUZZ_CHECK(buffered(head(), tail()) == expected);
        }
    }
    return 0;
}
