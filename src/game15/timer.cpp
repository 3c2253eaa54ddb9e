#include "game15/timer.h"

#include "pc/dos.h"
#include "pc/machine.h"

namespace game15 {

namespace {
pc::FarPtr new_timer_address() {
    return pc::machine().code_address(NEW_TIMER, pc::kProgramCodeSeg);
}
} // namespace

void SET_TIME() {
    // Installing twice would make NEW_TIMER chain to itself; the second
    // call does nothing.
    if (pc::getvect(0x1C) == new_timer_address()) return;
    OLD_TIMER = pc::getvect(0x1C);
    pc::setvect(0x1C, new_timer_address());
}

void RESET_TIME() {
    // Before any SET_TIME there is no vector to give back.
    if (OLD_TIMER == 0) return;
    pc::setvect(0x1C, OLD_TIMER);
}

void NEW_TIMER(pc::Regs&) {
    pc::disable();
    Timer_cnt = static_cast<std::uint8_t>(Timer_cnt + 1);
    if (Timer_cnt > 0) {
        Timer_OK = 1;
        Timer_cnt = 0;
    }
    pc::enable();
    pc::call_handler(OLD_TIMER);
}

void Dly_time() {
    // The poll loop reads the flag afresh at every test; between two tests
    // the processor halts until the next interrupt, as HLT does.
    while (Timer_OK != 1) pc::halt();
    Timer_OK = 0;
}

} // namespace game15
