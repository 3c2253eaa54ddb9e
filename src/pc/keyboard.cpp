#include "pc/keyboard.h"

#include "pc/machine.h"

namespace pc {

void Keyboard::schedule_byte(Cycles at, std::uint8_t byte) {
    if (!pending_.empty() && pending_.back().at > at) at = pending_.back().at;
    pending_.push_back({at, byte});
}

Cycles Keyboard::next_due() const { return pending_.empty() ? kNever : pending_.front().at; }

void Keyboard::deliver(Machine& m) {
    if (pending_.empty()) return;
    port60_ = pending_.front().byte;
    pending_.pop_front();
    Regs r;
    m.raise_interrupt(0x09, r);
}

} // namespace pc
