// How long a frame is shown and how it moves, from the manifest's keys.
#pragma once

#include "act_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

constexpr double kTicksPerSecond = 18.2065;

// duration_ms in ticks at 18.2065 ticks a second, rounded half up, and
// clamped to 1-30; `clamped` tells whether the clamp changed it.
int ticks_from_ms(double ms, bool& clamped);

// A total (tx, ty) spread over R ticks: tick k gets
// floor((k+1) t / R) - floor(k t / R); the pairs from R on are (0, 0).
Pairs spread_move(long long tx, long long ty, int ticks);

// The same pair on each of the frame's ticks.
Pairs repeat_step(Pair step, int ticks);

} // namespace tools
