// The game's one extended-memory block and its layout: 64000-byte picture
// pages from offset 0 (page n at n * 64000), the acts back to back from
// offset 100000 (the act area). Only page 0 lies wholly below the act area.
#pragma once

#include <cstdint>

namespace game15 {

constexpr std::uint32_t kPageBytes = 64000;
constexpr std::uint32_t kActAreaStart = 100000;

extern std::uint16_t XMS_xp;  // the block's handle; 0 before start-up
extern std::uint32_t xms_ptr; // the act cursor: where the next act goes

// Finds the driver and allocates m_size KB, printing the status line; ends
// the program with status -1 (255) when there is no driver or no block.
void game_xms(int m_size);

} // namespace game15
