/*
 * Converts between steady time and timer cycles. The count of dropped cycles is subtracted in
 * now() and added back in until(), so both stay on the same shifted time line after catch_up()
 * moves it.
 */
#include "run/real_time_clock.h"

namespace run {

namespace {
constexpr std::uint64_t kNanosPerSecond = 1000000000;
}

pc::Cycles cycles_in(std::chrono::nanoseconds t) {
    if (t.count() <= 0) return 0;
    const auto ns = static_cast<std::uint64_t>(t.count());
    return ns / kNanosPerSecond * pc::kTimerHz +
           ns % kNanosPerSecond * pc::kTimerHz / kNanosPerSecond;
}

// Rounding up here and down in cycles_in() makes the two agree: cycle 1 becomes 839 ns, which
// reads back as 1, while 838 ns would still read 0.
std::chrono::nanoseconds time_of(pc::Cycles c) {
    const std::uint64_t whole = c / pc::kTimerHz * kNanosPerSecond;
    const std::uint64_t part =
        (c % pc::kTimerHz * kNanosPerSecond + pc::kTimerHz - 1) / pc::kTimerHz;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(whole + part));
}

RealTimeClock::Source RealTimeClock::steady_source() {
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

RealTimeClock::RealTimeClock(Source source) : source_(std::move(source)), start_(source_()) {}

pc::Cycles RealTimeClock::now() const {
    const pc::Cycles c = cycles_in(source_() - start_);
    return c > dropped_ ? c - dropped_ : 0;
}

std::chrono::nanoseconds RealTimeClock::until(pc::Cycles due) const {
    if (due >= pc::kNever - dropped_) return std::chrono::nanoseconds::max();
    const std::chrono::nanoseconds at = start_ + time_of(due + dropped_);
    const std::chrono::nanoseconds left = at - source_();
    return left.count() > 0 ? left : std::chrono::nanoseconds(0);
}

void RealTimeClock::catch_up(pc::Cycles due) {
    const pc::Cycles c = now();
    if (c < due || c - due < pc::kTickCycles) return;
    // With due at 65536 and the clock at 200000, two whole periods go and now() reads 68928, still
    // past due.
    dropped_ += (c - due) / pc::kTickCycles * pc::kTickCycles;
}

} // namespace run
