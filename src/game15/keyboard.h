// The keyboard interrupt handler and the key-state table _KEY: entry k is 1
// while the key with set 1 make code k is down.
#pragma once

#include "pc/cpu.h"
#include "pc/memory.h"

#include <cstdint>

namespace game15 {

extern volatile std::uint8_t _KEY[128];
extern std::uint8_t key;     // the last byte read from port 60h
extern pc::FarPtr OLD_KEY;   // the interrupt 9 handler SET_KEY found

void SET_KEY();
void RESET_KEY();
void NEW_KEY(pc::Regs& r);

} // namespace game15
