#include "pc/bios_keyboard.h"

#include "pc/dos.h"
#include "pc/machine.h"

#include <iterator>

namespace pc {

namespace {
constexpr std::uint32_t kBda = kBiosDataSeg * 16u;

std::uint16_t advance(std::uint16_t at) {
    at = static_cast<std::uint16_t>(at + 2);
    return at >= kKbdBufferEnd ? kKbdBufferStart : at;
}

// A head or tail word that a program overwrote with nonsense is brought
// back into the buffer, so that no access leaves it.
std::uint16_t sane(std::uint16_t at) {
    if (at < kKbdBufferStart || at >= kKbdBufferEnd || (at - kKbdBufferStart) % 2 != 0)
        return kKbdBufferStart;
    return at;
}
} // namespace

bool bios_store_key(Machine& m, std::uint16_t word) {
    RealMemory& mem = m.memory();
    const std::uint16_t head = sane(mem.read16(kBda + kKbdHeadOff));
    const std::uint16_t tail = sane(mem.read16(kBda + kKbdTailOff));
    const std::uint16_t next = advance(tail);
    if (next == head) return false;
    mem.write16(kBda + tail, word);
    mem.write16(kBda + kKbdTailOff, next);
    return true;
}

std::optional<std::uint16_t> bios_take_key(Machine& m) {
    RealMemory& mem = m.memory();
    const std::uint16_t head = sane(mem.read16(kBda + kKbdHeadOff));
    const std::uint16_t tail = sane(mem.read16(kBda + kKbdTailOff));
    if (head == tail) return std::nullopt;
    const std::uint16_t word = mem.read16(kBda + head);
    mem.write16(kBda + kKbdHeadOff, advance(head));
    return word;
}

namespace {

// The BIOS's key words (scan << 8 | ASCII) for the keys without the E0
// prefix, by make code: alone, with Shift, with Ctrl, with Alt; 0 where the
// combination gives no key. The keypad rows give the Num Lock off word
// alone and the digit with Shift (Num Lock swaps the two).
struct KeyWords {
    std::uint16_t normal, shift, ctrl, alt;
};

constexpr KeyWords kKeyWords[0x59] = {
    {0, 0, 0, 0},                          // 00
    {0x011B, 0x011B, 0x011B, 0x0100},      // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},           // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},      // 03 2 @
    {0x0433, 0x0423, 0, 0x7A00},           // 04 3 #
    {0x0534, 0x0524, 0, 0x7B00},           // 05 4 $
    {0x0635, 0x0625, 0, 0x7C00},           // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},      // 07 6 ^
    {0x0837, 0x0826, 0, 0x7E00},           // 08 7 &
    {0x0938, 0x092A, 0, 0x7F00},           // 09 8 *
    {0x0A39, 0x0A28, 0, 0x8000},           // 0A 9 (
    {0x0B30, 0x0B29, 0, 0x8100},           // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},      // 0C - _
    {0x0D3D, 0x0D2B, 0, 0x8300},           // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},      // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},      // 0F Tab
    {0x1071, 0x1051, 0x1011, 0x1000},      // 10 q
    {0x1177, 0x1157, 0x1117, 0x1100},      // 11 w
    {0x1265, 0x1245, 0x1205, 0x1200},      // 12 e
    {0x1372, 0x1352, 0x1312, 0x1300},      // 13 r
    {0x1474, 0x1454, 0x1414, 0x1400},      // 14 t
    {0x1579, 0x1559, 0x1519, 0x1500},      // 15 y
    {0x1675, 0x1655, 0x1615, 0x1600},      // 16 u
    {0x1769, 0x1749, 0x1709, 0x1700},      // 17 i
    {0x186F, 0x184F, 0x180F, 0x1800},      // 18 o
    {0x1970, 0x1950, 0x1910, 0x1900},      // 19 p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},      // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},      // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0},           // 1C Enter
    {0, 0, 0, 0},                          // 1D Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},      // 1E a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},      // 1F s
    {0x2064, 0x2044, 0x2004, 0x2000},      // 20 d
    {0x2166, 0x2146, 0x2106, 0x2100},      // 21 f
    {0x2267, 0x2247, 0x2207, 0x2200},      // 22 g
    {0x2368, 0x2348, 0x2308, 0x2300},      // 23 h
    {0x246A, 0x244A, 0x240A, 0x2400},      // 24 j
    {0x256B, 0x254B, 0x250B, 0x2500},      // 25 k
    {0x266C, 0x264C, 0x260C, 0x2600},      // 26 l
    {0x273B, 0x273A, 0, 0x2700},           // 27 ; :
    {0x2827, 0x2822, 0, 0x2800},           // 28 ' "
    {0x2960, 0x297E, 0, 0x2900},           // 29 ` ~
    {0, 0, 0, 0},                          // 2A left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},      // 2B \ |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},      // 2C z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},      // 2D x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},      // 2E c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},      // 2F v
    {0x3062, 0x3042, 0x3002, 0x3000},      // 30 b
    {0x316E, 0x314E, 0x310E, 0x3100},      // 31 n
    {0x326D, 0x324D, 0x320D, 0x3200},      // 32 m
    {0x332C, 0x333C, 0, 0x3300},           // 33 , <
    {0x342E, 0x343E, 0, 0x3400},           // 34 . >
    {0x352F, 0x353F, 0, 0x3500},           // 35 / ?
    {0, 0, 0, 0},                          // 36 right Shift
    {0x372A, 0x372A, 0x9600, 0x3700},      // 37 keypad *
    {0, 0, 0, 0},                          // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},      // 39 Space
    {0, 0, 0, 0},                          // 3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},      // 3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},      // 3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},      // 3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},      // 3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},      // 3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},      // 40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},      // 41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},      // 42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},      // 43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},      // 44 F10
    {0, 0, 0, 0},                          // 45 Num Lock
    {0, 0, 0, 0},                          // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700, 0},           // 47 keypad 7 / Home
    {0x4800, 0x4838, 0x8D00, 0},           // 48 keypad 8 / Up
    {0x4900, 0x4939, 0x8400, 0},           // 49 keypad 9 / PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},      // 4A keypad -
    {0x4B00, 0x4B34, 0x7300, 0},           // 4B keypad 4 / Left
    {0x4C00, 0x4C35, 0x8F00, 0},           // 4C keypad 5
    {0x4D00, 0x4D36, 0x7400, 0},           // 4D keypad 6 / Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},      // 4E keypad +
    {0x4F00, 0x4F31, 0x7500, 0},           // 4F keypad 1 / End
    {0x5000, 0x5032, 0x9100, 0},           // 50 keypad 2 / Down
    {0x5100, 0x5133, 0x7600, 0},           // 51 keypad 3 / PgDn
    {0x5200, 0x5230, 0x9200, 0},           // 52 keypad 0 / Ins
    {0x5300, 0x532E, 0x9300, 0},           // 53 keypad . / Del
    {0, 0, 0, 0},                          // 54 SysRq
    {0, 0, 0, 0},                          // 55
    {0x565C, 0x567C, 0, 0},                // 56 ISO key left of Z
    {0x8500, 0x8700, 0x8900, 0x8B00},      // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},      // 58 F12
};

// The BIOS data area bytes the handler keeps.
constexpr std::uint16_t kShiftFlags1 = 0x17; // 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt,
                                             // 4/5/6 Scroll/Num/Caps Lock on, 7 Insert on
constexpr std::uint16_t kShiftFlags2 = 0x18; // 0 left Ctrl, 1 left Alt, 4/5/6/7 Scroll/Num/
                                             // Caps/Ins key held
constexpr std::uint16_t kAltKeypad = 0x19;   // the number typed with Alt on the keypad
constexpr std::uint16_t kBreakFlag = 0x71;   // bit 7: Ctrl-Break was pressed
constexpr std::uint16_t kKbdFlags3 = 0x96;   // 0 last byte E1, 1 last byte E0, 2 right Ctrl, 3 right Alt
constexpr std::uint16_t kKbdLeds = 0x97;     // 0/1/2 Scroll/Num/Caps lights, 4 ACK received

class BiosData {
public:
    explicit BiosData(Machine& m) : mem_(m.memory()) {}
    std::uint8_t get(std::uint16_t off) const { return mem_.read8(kBda + off); }
    void set(std::uint16_t off, std::uint8_t v) { mem_.write8(kBda + off, v); }
    bool bit(std::uint16_t off, std::uint8_t mask) const { return (get(off) & mask) != 0; }
    void put_bit(std::uint16_t off, std::uint8_t mask, bool on) {
        set(off, static_cast<std::uint8_t>(on ? get(off) | mask : get(off) & ~mask));
    }

private:
    RealMemory& mem_;
};

int keypad_digit(std::uint8_t code) {
    switch (code) {
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x52: return 0;
    default: return -1;
    }
}

bool is_keypad(std::uint8_t code) { return keypad_digit(code) >= 0 || code == 0x53; }

// Ctrl (1Dh) or Alt (38h), left or (after E0) right: the held bits, and
// the combined bit of 40:17h.
void modifier(BiosData& bda, std::uint8_t code, bool make, bool e0) {
    const bool ctrl = code == 0x1D;
    if (e0)
        bda.put_bit(kKbdFlags3, ctrl ? 0x04 : 0x08, make);
    else
        bda.put_bit(kShiftFlags2, ctrl ? 0x01 : 0x02, make);
    const bool held = bda.bit(kShiftFlags2, ctrl ? 0x01 : 0x02) || bda.bit(kKbdFlags3, ctrl ? 0x04 : 0x08);
    const bool was_alt = bda.bit(kShiftFlags1, 0x08);
    bda.put_bit(kShiftFlags1, ctrl ? 0x04 : 0x08, held);
    // The last Alt coming up ends a number typed on the keypad: its low
    // byte is stored as a key of its own.
    if (!ctrl && was_alt && !held) {
        const std::uint8_t typed = bda.get(kAltKeypad);
        bda.set(kAltKeypad, 0);
        if (typed != 0) bios_store_key(machine(), typed);
    }
}

// Caps, Num and Scroll Lock toggle when they go down; the held bit keeps
// the keyboard's repeats of a held lock key from toggling it again.
void lock_key(BiosData& bda, std::uint8_t code, bool make) {
    const std::uint8_t mask = code == 0x3A ? 0x40 : code == 0x45 ? 0x20 : 0x10;
    if (!make) {
        bda.put_bit(kShiftFlags2, mask, false);
        return;
    }
    if (bda.bit(kShiftFlags2, mask)) return;
    bda.put_bit(kShiftFlags2, mask, true);
    bda.set(kShiftFlags1, static_cast<std::uint8_t>(bda.get(kShiftFlags1) ^ mask));
    const std::uint8_t lights = static_cast<std::uint8_t>((bda.get(kShiftFlags1) >> 4) & 0x07);
    bda.set(kKbdLeds, static_cast<std::uint8_t>((bda.get(kKbdLeds) & ~0x07) | lights));
}

// The word of a grey key (after E0), or 0.
std::uint16_t grey_word(std::uint8_t code, bool ctrl, bool alt) {
    if (code == 0x1C) return alt ? 0xA600 : ctrl ? 0xE00A : 0xE00D;
    if (code == 0x35) return alt ? 0xA400 : ctrl ? 0x9500 : 0xE02F;
    if (!is_keypad(code)) return 0;
    if (alt) return static_cast<std::uint16_t>((code + 0x50) << 8);
    if (ctrl) return static_cast<std::uint16_t>((kKeyWords[code].ctrl & 0xFF00) | 0xE0);
    return static_cast<std::uint16_t>(code << 8 | 0xE0);
}

// The word of a key without the prefix, or 0. Alt has priority, then
// Ctrl, then Shift; Caps Lock swaps Shift for the letters, Num Lock for the
// keypad.
std::uint16_t plain_word(BiosData& bda, std::uint8_t code, bool shift, bool ctrl, bool alt) {
    if (code >= std::size(kKeyWords)) return 0;
    const KeyWords& w = kKeyWords[code];
    if (alt) {
        const int digit = keypad_digit(code);
        if (digit >= 0) {
            bda.set(kAltKeypad, static_cast<std::uint8_t>(bda.get(kAltKeypad) * 10 + digit));
            return 0;
        }
        return w.alt;
    }
    if (ctrl) return w.ctrl;
    const int ascii = w.normal & 0xFF;
    if (ascii >= 'a' && ascii <= 'z' && bda.bit(kShiftFlags1, 0x40)) shift = !shift;
    if (is_keypad(code) && bda.bit(kShiftFlags1, 0x20)) shift = !shift;
    return shift ? w.shift : w.normal;
}

void ctrl_break(Machine& m, BiosData& bda) {
    RealMemory& mem = m.memory();
    mem.write16(kBda + kKbdTailOff, mem.read16(kBda + kKbdHeadOff));
    bios_store_key(m, 0x0000);
    Regs r;
    m.raise_interrupt(0x1B, r);
    bda.put_bit(kBreakFlag, 0x80, true);
}

} // namespace

void bios_int09(Regs&) {
    Machine& m = machine();
    BiosData bda(m);
    const std::uint8_t byte = inportb(0x60);
    switch (byte) {
    case 0xFA: bda.put_bit(kKbdLeds, 0x10, true); return;
    case 0xE0: bda.put_bit(kKbdFlags3, 0x02, true); return;
    case 0xE1: bda.put_bit(kKbdFlags3, 0x01, true); return;
    default: break;
    }
    const bool e0 = bda.bit(kKbdFlags3, 0x02);
    bda.put_bit(kKbdFlags3, 0x02, false);
    const std::uint8_t code = byte & 0x7F;
    const bool make = (byte & 0x80) == 0;
    if (bda.bit(kKbdFlags3, 0x01)) {
        // E1 1D 45 (Pause): the 1D is part of the sequence, the 45 ends it.
        // The pause state, in which a real BIOS spins in this handler until
        // the next key, is not kept; Pause stores no key.
        if (code != 0x1D) bda.put_bit(kKbdFlags3, 0x01, false);
        return;
    }

    switch (code) {
    case 0x2A:
    case 0x36:
        // With E0 these are the keyboard's fake shifts around grey keys.
        if (!e0) bda.put_bit(kShiftFlags1, code == 0x2A ? 0x02 : 0x01, make);
        return;
    case 0x1D:
    case 0x38: modifier(bda, code, make, e0); return;
    case 0x3A:
    case 0x45: lock_key(bda, code, make); return;
    case 0x46:
        if (e0) {
            if (make) ctrl_break(m, bda);
        } else {
            lock_key(bda, code, make);
        }
        return;
    case 0x52:
        // Insert (the grey key, or keypad 0 when it is not a digit): the
        // insert state toggles, once per press.
        if (!make) bda.put_bit(kShiftFlags2, 0x80, false);
        break;
    default: break;
    }
    if (!make) return;
    if (e0 && code == 0x37) {
        Regs r;
        m.raise_interrupt(0x05, r); // Print Screen
        return;
    }

    const bool alt = bda.bit(kShiftFlags1, 0x08);
    const bool ctrl = bda.bit(kShiftFlags1, 0x04);
    const bool shift = bda.bit(kShiftFlags1, 0x03);
    const std::uint16_t word = e0 ? grey_word(code, ctrl, alt) : plain_word(bda, code, shift, ctrl, alt);
    if (word == 0) return;
    if (code == 0x52 && (word == 0x5200 || word == 0x52E0) && !bda.bit(kShiftFlags2, 0x80)) {
        bda.put_bit(kShiftFlags2, 0x80, true);
        bda.set(kShiftFlags1, static_cast<std::uint8_t>(bda.get(kShiftFlags1) ^ 0x80));
    }
    bios_store_key(m, word); // a full buffer drops the key
}

} // namespace pc
