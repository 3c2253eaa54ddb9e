// The VGA card and its video BIOS (interrupt 10h), as far as the program
// uses them.
//
// Mode 13h: 320 x 200 pixels, one byte each, linear at A000:0000, colours
// from the 256-entry DAC. Mode 03h: 80 x 25 colour text at B800:0000. A mode
// set clears video memory (graphics to 0, text to 0720h words: a space on
// grey) and, for mode 13h, loads the default 256-colour palette, as a real
// VGA BIOS does. The DAC keeps 6 bits of each component.
//
// For front ends the card offers the visible picture as RGB and a change
// counter: it moves whenever video memory or the DAC may have changed.
#pragma once

#include "pc/cpu.h"

#include <array>
#include <cstdint>
#include <functional>

namespace pc {

class Machine;

struct DacEntry {
    std::uint8_t r = 0, g = 0, b = 0; // 6-bit components, 0-63
};

class Vga {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr std::uint32_t kScreenBytes = 64000;

    explicit Vga(Machine& m) : m_(m) {}

    std::uint8_t mode() const { return mode_; }
    void set_mode(std::uint8_t mode);

    const std::array<DacEntry, 256>& dac() const { return dac_; }
    // Writes `count` DAC registers from `first` on (the index wraps at 256),
    // three bytes each from `rgb`; only the low 6 bits of each are kept.
    void write_dac(unsigned first, unsigned count, const std::uint8_t* rgb);

    // Grows whenever video memory or the DAC may have changed.
    std::uint64_t generation() const { return generation_; }

    // The visible 320 x 200 picture as RGB, 3 bytes a pixel, rows top first,
    // each 6-bit component widened to 8 bits as v * 4 + v / 16. In text mode
    // the picture is black.
    void visible_rgb(std::uint8_t* out) const;

    // The memory calls this after any write to [lin, lin + n).
    void on_write(std::uint32_t lin, std::size_t n);

private:
    Machine& m_;
    std::uint8_t mode_ = 0x03;
    std::array<DacEntry, 256> dac_{};
    std::uint64_t generation_ = 0;
};

// The default 256-colour DAC palette that a mode 13h set loads.
const std::array<DacEntry, 256>& default_vga_palette();

void bios_int10(Regs& r);

} // namespace pc
