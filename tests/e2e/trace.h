// Reading i3demo's --trace lines in end-to-end tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct TraceFrame {
    std::uint64_t frame = 0, tick = 0;
    int act = 0, frm = 0, ax = 0, ay = 0;
    std::string crc;
};

struct Trace {
    std::vector<TraceFrame> frames;
    std::string end; // the last line
};

// Parses a trace; a line that is neither a frame line nor the last line
// fails the test that reads it.
Trace parse_trace(const std::string& text);

} // namespace test
