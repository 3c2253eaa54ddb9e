// A small data set for whole-demo tests: a background picture and the
// seven ACT files, with frames that are easy to tell apart in a trace.
//
// Act a, frame f is a 4 x 4 square of colour 16 * a + f + 1 (so a present's
// CRC changes with every frame), shown `repeat` ticks, moving by (dx, dy)
// on each of its ticks.
#pragma once

#include "data_files.h"

#include "support/act_writer.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct DemoAct {
    std::vector<TestFrame> frames;
};

// Frames of one act, all with the same repeat count and step.
DemoAct simple_act(int act, int frames, std::uint8_t repeat, std::int8_t dx = 0, std::int8_t dy = 0);

struct DemoData {
    // Act numbers 0 to 6; their files z0 z1 z2 z3 z4 zz z5.
    std::array<DemoAct, 7> acts;
    DemoData();
};

// The ACT file of each act (the build's one list of the demo's files).
using demo_data::kActFiles;

// A 320 x 200 PCX with a 256-colour trailer: pixel (x, y) = (x + y) % 160,
// palette entry i = (i, 255 - i, 2 * i) mod 256.
std::vector<std::uint8_t> background_pcx();

// Writes back.pcx and the seven ACT files into `dir`.
void write_demo(const std::filesystem::path& dir, const DemoData& data = DemoData());

} // namespace test
