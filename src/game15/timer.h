// Timer tick pacing: a handler on the user tick (interrupt 1Ch) raises
// Timer_OK on every tick; Dly_time waits for it and lowers it.
#pragma once

#include "pc/cpu.h"
#include "pc/memory.h"

#include <cstdint>

namespace game15 {

extern volatile std::uint8_t Timer_OK;
extern volatile std::uint8_t Timer_cnt;
extern pc::FarPtr OLD_TIMER;

void SET_TIME();
void RESET_TIME();
void NEW_TIMER(pc::Regs& r);
void Dly_time();

} // namespace game15
