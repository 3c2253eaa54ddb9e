/*
 * Turns a frame's duration into ticks and its movement into per-tick pairs. Both calculations
 * round through floor_div, so negative amounts follow the same rule as positive ones.
 */
#include "motion.h"

#include <cmath>

namespace tools {

namespace {

// C++ division truncates toward zero, so an inexact quotient with operands of opposite signs is
// lowered by one: -5 / 3 gives -2, not -1.
long long floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

int ticks_from_ms(double ms, bool& clamped) {
    double ticks;
    if (ms == std::floor(ms) && std::fabs(ms) < 1e9) {
        // Whole milliseconds: exact, ms x 182065 / 10^7 ticks rounded half up.
        const long long scaled = static_cast<long long>(ms) * 182065 + 5'000'000;
        ticks = static_cast<double>(floor_div(scaled, 10'000'000));
    } else {
        ticks = std::floor(ms * kTicksPerSecond / 1000.0 + 0.5);
    }
    clamped = !(ticks >= 1 && ticks <= kMaxRepeat);
    if (!(ticks >= 1)) return 1; // also NaN
    if (ticks > kMaxRepeat) return kMaxRepeat;
    return static_cast<int>(ticks);
}

// Differences of running floors add up to the exact total: tx 5 over 3 pairs gives 1, 2, 2.
Pairs spread_move(long long tx, long long ty, int ticks) {
    Pairs p{};
    const int r = pairs_used(ticks);
    for (int k = 0; k < r; ++k)
        p[static_cast<std::size_t>(k)] = {
            static_cast<int>(floor_div((k + 1) * tx, r) - floor_div(k * tx, r)),
            static_cast<int>(floor_div((k + 1) * ty, r) - floor_div(k * ty, r))};
    return p;
}

Pairs repeat_step(Pair step, int ticks) {
    Pairs p{};
    for (int k = 0; k < pairs_used(ticks); ++k)
        p[static_cast<std::size_t>(k)] = step;
    return p;
}

} // namespace tools
