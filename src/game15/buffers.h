// The library's two big conventional-memory buffers and the program's
// start-up values.
//
// ScrBuf (the composition buffer) and Buf2nd (the act staging buffer) live
// in the machine's real-mode memory at fixed places, so that an XMS move
// with handle 0 names them by real-mode address exactly as on DOS. Their
// far addresses are ScrBuf_far and Buf2nd_far.
#pragma once

#include "pc/memory.h"

#include <cstdint>

namespace game15 {

constexpr std::uint32_t kScreenBytes = 64000;
constexpr std::uint32_t kBuf2ndBytes = 64000;

extern std::uint8_t* ScrBuf; // 64000 bytes, the screen geometry
extern std::uint8_t* Buf2nd; // 64000 bytes
constexpr pc::FarPtr ScrBuf_far = pc::make_far(pc::kScrBufSeg, 0);
constexpr pc::FarPtr Buf2nd_far = pc::make_far(pc::kBuf2ndSeg, 0);

// Program loading: gives every global of the library its program-start
// value, on the current machine. Every run of the program, and every test,
// starts from here.
void load_program();

} // namespace game15
