#include "game15/keyboard.h"

#include "pc/dos.h"
#include "pc/machine.h"

namespace game15 {

namespace {
pc::FarPtr new_key_address() { return pc::machine().code_address(NEW_KEY, pc::kProgramCodeSeg); }
} // namespace

void SET_KEY() {
    // Installing twice would make NEW_KEY chain to itself; the second call
    // does nothing.
    if (pc::getvect(9) == new_key_address()) return;
    OLD_KEY = pc::getvect(9);
    pc::setvect(9, new_key_address());
}

void RESET_KEY() {
    // Before any SET_KEY there is no vector to give back.
    if (OLD_KEY == 0) return;
    pc::setvect(9, OLD_KEY);
}

void NEW_KEY(pc::Regs&) {
    pc::disable();
    // Empty the BIOS keyboard buffer: tail = head.
    pc::poke(pc::kBiosDataSeg, 0x1C, pc::peek(pc::kBiosDataSeg, 0x1A));
    key = pc::inportb(0x60);
    if (key < 0x80)
        _KEY[key] = 1;
    else
        _KEY[key - 0x80] = 0;
    pc::enable();
    pc::call_handler(OLD_KEY);
}

} // namespace game15
