/*
 * Turns the text of a trace into frame records plus its closing line. A line that fits neither
 * form is reported as a test failure, and parsing goes on with the next one.
 */
#include "e2e/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace test {

Trace parse_trace(const std::string& text) {
    Trace t;
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        TraceFrame f;
        unsigned long long frame = 0, tick = 0;
        char crc[16] = {};
        int used = 0;
        // %n stores how many characters were read without adding to the 7, so comparing it with
        // the line's length rejects trailing text.
        if (std::sscanf(l.c_str(), "frame=%llu tick=%llu act=%d frm=%d ax=%d ay=%d crc=%8[0-9a-f]%n",
                        &frame, &tick, &f.act, &f.frm, &f.ax, &f.ay, crc, &used) == 7 &&
            static_cast<std::size_t>(used) == l.size() && std::string(crc).size() == 8) {
            f.frame = frame;
            f.tick = tick;
            f.crc = crc;
            t.frames.push_back(f);
        } else if (i + 1 == lines.size() && l.rfind("end tick=", 0) == 0) {
            t.end = l;
        } else {
            ADD_FAILURE() << "bad trace line " << i + 1 << ": " << l;
        }
    }
    return t;
}

} // namespace test
