// The demo run that the frame benchmarks share: the demo's own content
// (I3_DATA_DIR, or the build's data/), keypad 4 held from tick 0, so the
// 64 x 80 walking sprite crosses the background on every tick.
#pragma once

#include "record/frame.h"
#include "pc/machine.h"

#include <filesystem>
#include <vector>

namespace bench {

std::filesystem::path data_dir();

// A machine on the demo's data, keypad 4 down from tick 0, ending after
// `ticks` ticks.
pc::MachineSettings walk_settings(std::uint64_t ticks);
void hold_walk_key(pc::Machine& m);

// The first `n` presented frames of that run (after the opening act).
std::vector<record::ScreenFrame> walk_frames(std::size_t n);

} // namespace bench
