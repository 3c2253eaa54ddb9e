// A picture of the emulated screen as a front end keeps it: the 64000
// colour indices of video memory and the DAC as 8-bit RGB.
#pragma once

#include "pc/clock.h"
#include "pc/vga.h"

#include <array>
#include <cstdint>

namespace pc {
class Machine;
}

namespace record {

struct ScreenFrame {
    std::array<std::uint8_t, pc::Vga::kScreenBytes> pixels{};
    std::array<std::uint8_t, 768> palette{}; // 8-bit R, G, B per index
    pc::Cycles cycle = 0;
};

// Takes the visible mode 13h screen and the DAC of a machine.
void capture_frame(pc::Machine& m, ScreenFrame& out);

} // namespace record
