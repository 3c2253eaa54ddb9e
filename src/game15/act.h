// ACT files and act loading.
//
// An ACT file is a 128-byte header of 64 little-endian words (words 0-49 the
// sizes of the frame blocks, word 63 the index of the last frame) and then
// the act data: the frame blocks back to back. A frame block is the repeat
// count, 30 delta pairs (signed dx, dy) and an image record. act2xms loads a
// file into the act area of the game's block and records its frame sizes,
// frame count and place.
#pragma once

#include <cstdint>

namespace game15 {

constexpr int kMaxActs = 20;
constexpr int kMaxFrames = 50;
constexpr int kFramePrefix = 61;       // repeat count + 30 delta pairs
constexpr int kMaxFrameBlock = 20071;  // prefix + the largest image record
constexpr std::uint32_t kMaxActData = 63999;

struct index_type {
    std::uint32_t lct; // byte offset of the act's data in the block
    std::uint16_t siz; // its stored length
};

extern std::uint16_t _Size[kMaxActs][kMaxFrames];
extern std::uint16_t Fcnt[kMaxActs];
extern index_type act_IDX[kMaxActs];

// The length an act of `data_size` bytes occupies in the block: the size
// with its low four bits cleared, plus 16.
constexpr std::uint32_t stored_length(std::uint32_t data_size) {
    return (data_size & ~0xFu) + 16;
}

void act2xms(const char* f_act, int actNo);

} // namespace game15
