// How a run ended, as its recordings write it down (the trace's last line,
// the GIF's last delay) and its front end reports it.
#pragma once

#include "pc/machine.h"

#include <cstdint>

namespace record {

struct RunOutcome {
    // Why the host stopped the run; None when the program ended by itself.
    pc::StopReason stop = pc::StopReason::None;
    int status = 0;          // the exit status to report
    std::uint64_t ticks = 0; // timer ticks delivered
};

} // namespace record
