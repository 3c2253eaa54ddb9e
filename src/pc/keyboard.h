// The PC keyboard and its controller, as the program sees them: every byte
// the keyboard sends is latched in port 60h and raises interrupt 9.
//
// Bytes due at the same cycle are delivered one per interrupt, in the order
// they were scheduled. Reading port 60h does not consume the byte, so a
// handler that chains to another lets it read the same byte.
#pragma once

#include "pc/clock.h"

#include <cstdint>
#include <deque>

namespace pc {

class Machine;

class Keyboard {
public:
    // Queues one byte, due at cycle `at` (bytes must be queued in order of
    // their due cycles; a byte due earlier than one already queued is due at
    // that one's cycle).
    void schedule_byte(Cycles at, std::uint8_t byte);

    Cycles next_due() const;
    // Latches the next byte in port 60h and raises interrupt 9.
    void deliver(Machine& m);

    std::uint8_t port60() const { return port60_; }

private:
    struct Pending {
        Cycles at;
        std::uint8_t byte;
    };
    std::deque<Pending> pending_;
    std::uint8_t port60_ = 0;
};

} // namespace pc
