// ACT files as the tools see them: read without trusting a byte (every
// limit of the demo's loader checked and reported, nothing read out of
// bounds) and written from frames.
//
// A file is a 128-byte header of 64 little-endian words (word i < 50 the
// size of frame block i, word 63 the index of the last frame) and the act
// data, the frame blocks back to back. A frame block is the repeat count,
// 30 delta pairs (signed dx, dy), and an image record: width, height, 8
// reserved bytes, width x height pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tools {

constexpr int kMaxFrames = 50;
constexpr int kMaxRepeat = 30;
constexpr int kPairs = 30;
constexpr int kFramePrefix = 61;
constexpr int kRecordHeader = 10;
constexpr int kMinFrameBlock = kFramePrefix + kRecordHeader; // 71
constexpr int kMaxFrameBlock = 20071;
constexpr int kMaxImagePixels = 20000;
constexpr int kMaxSide = 255;
constexpr std::uint32_t kMaxActData = 63999;
constexpr std::size_t kActHeaderBytes = 128;

using Pair = std::pair<int, int>; // dx, dy
using Pairs = std::array<Pair, kPairs>;

struct ActFrameInfo {
    std::uint32_t offset = 0; // of the block within the act data
    std::uint32_t size = 0;   // header word: the block's size
    int repeat = 0;
    Pairs pairs{};
    int width = 0, height = 0;
    // The image's pixels lie inside both the block and the act data.
    bool image_complete = false;
};

struct ActInfo {
    std::size_t file_size = 0;
    std::uint32_t data_size = 0;     // file size less the header (0 when shorter)
    std::uint32_t stored_length = 0; // what the act takes in the game's block
    std::array<std::uint16_t, 64> header{};
    std::vector<ActFrameInfo> frames;  // as far as the file holds them
    std::vector<std::string> problems; // what the demo's loader refuses, in plain words
};

ActInfo inspect_act(std::span<const std::uint8_t> file);

// The pairs a frame played from its first tick uses: 0 to R - 1 (pair 0
// when R is 0, which plays like 1).
int pairs_used(int repeat);

struct ActFrame {
    int repeat = 1;
    Pairs pairs{};
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // width x height
};

// The act data size of these frames: 71 + w x h each.
std::uint32_t act_data_size(const std::vector<ActFrame>& frames);

// The whole file; frames must already be within the limits.
std::vector<std::uint8_t> encode_act(const std::vector<ActFrame>& frames);

} // namespace tools
