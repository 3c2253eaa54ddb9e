/*
 * Copies the screen and palette out of the machine, so that the picture stays as it was while the
 * machine runs on.
 */
#include "record/frame.h"

#include "pc/machine.h"

#include <cstring>

namespace record {

void capture_frame(pc::Machine& m, ScreenFrame& out) {
    const std::uint8_t* video = m.memory().at(pc::kVideoSeg * 16u, out.pixels.size());
    std::memcpy(out.pixels.data(), video, out.pixels.size());
    const auto& dac = m.vga().dac();
    // Spreads 6-bit levels over the full 8-bit range: 63 gives 252 + 3 = 255, and 0 stays 0.
    auto widen = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 4 + v / 16); };
    for (int i = 0; i < 256; ++i) {
        out.palette[3 * i] = widen(dac[i].r);
        out.palette[3 * i + 1] = widen(dac[i].g);
        out.palette[3 * i + 2] = widen(dac[i].b);
    }
    out.cycle = m.now();
}

} // namespace record
