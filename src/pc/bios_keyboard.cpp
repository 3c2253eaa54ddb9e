#include "pc/bios_keyboard.h"

#include "pc/dos.h"
#include "pc/machine.h"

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

void bios_int09(Regs&) {
    // Placeholder until the full BIOS keyboard translation lands: takes the
    // byte and stores nothing.
    (void)inportb(0x60);
}

} // namespace pc
