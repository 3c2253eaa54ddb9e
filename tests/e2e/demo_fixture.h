// Runs i3demo headless on a generated data set and reads its trace.
#pragma once

#include "e2e/trace.h"
#include "support/demo_data.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace test {

class DemoRun : public ::testing::Test {
protected:
    struct Result {
        ProcessResult process;
        Trace trace;
    };

    TempDir dir;
    DemoData data;

    // Writes the data set, runs `i3demo --headless` with the key script and
    // any extra arguments, and parses the trace.
    Result run(const std::string& keys, std::uint64_t max_ticks = 120,
               std::vector<std::string> extra = {});

    // The frames of the ending (act 6 and after).
    static std::vector<TraceFrame> from_act(const Trace& t, int act);
};

} // namespace test
