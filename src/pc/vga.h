// The VGA card and its video BIOS (interrupt 10h), as far as the program
// uses them.
//
// Mode 13h: 320 x 200 pixels, one byte each, linear at A000:0000, colours
// from the 256-entry DAC. Mode 03h: 80 x 25 colour text at B800:0000.
//
// Interrupt 10h services:
//   AH = 00h  set mode AL. Bit 7 of AL clear: video memory is cleared
//             (graphics to 0, text to 0720h words: a space on grey); set: it
//             is kept. Either way the bit is copied into bit 7 of 0040:0087,
//             the mode into 0040:0049, and mode 13h loads the default
//             256-colour palette, as a real VGA BIOS does. A mode this card
//             does not emulate (anything but 03h and 13h) is ignored, as a
//             BIOS ignores a mode it does not know.
//   AX = 1012h  load CX DAC registers from BX on (the index is 8 bits and
//             wraps from 255 to 0), three bytes (red, green, blue) each from
//             ES:DX; CX = 0 loads none. The DAC keeps the low 6 bits of each
//             component, so 64 reads back as 0 and 255 as 63. The table is
//             read as the BIOS reads it, through ES with DX counting up in
//             16 bits. The BIOS's grey-scale summing (0040:0089) is not
//             emulated: it is never on.
//
// For hosts the card offers the visible picture as RGB and a change
// counter that moves whenever video memory or the DAC may have changed.
#pragma once

#include "pc/cpu.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

class Machine;

struct DacEntry {
    std::uint8_t r = 0, g = 0, b = 0; // 6-bit components, 0-63

    friend bool operator==(const DacEntry&, const DacEntry&) = default;
};

class Vga {
  public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr std::uint32_t kScreenBytes = 64000;
    static constexpr std::size_t kRgbBytes = kScreenBytes * 3;

    explicit Vga(Machine& m) : m_(m) {}

    std::uint8_t mode() const { return mode_; }
    // Interrupt 10h AH = 00h with AL = `al` (bit 7: keep video memory).
    void set_mode(std::uint8_t al);

    const std::array<DacEntry, 256>& dac() const { return dac_; }
    // Writes `count` DAC registers from `first` on (the index wraps at 256),
    // three bytes each from `rgb`; only the low 6 bits of each are kept.
    void write_dac(unsigned first, unsigned count, const std::uint8_t* rgb);

    // Grows whenever video memory or the DAC may have changed (a mode set,
    // a DAC write, a noted write to linear A0000h-BFFFFh).
    std::uint64_t generation() const { return generation_; }

    // The visible 320 x 200 picture as RGB into out[0, kRgbBytes): 3 bytes a
    // pixel, rows top first, each 6-bit component widened to 8 bits as
    // v * 4 + v / 16 (0 -> 0, 63 -> 255). In text mode the picture is black.
    void visible_rgb(std::uint8_t* out) const;

    // The machine calls this after any write of its services to
    // [lin, lin + n). A copy of a whole screen to A000:0000 in mode 13h is
    // the program's present step and notifies the present observer.
    void on_write(std::uint32_t lin, std::size_t n);

  private:
    Machine& m_;
    std::uint8_t mode_ = 0x03;
    std::array<DacEntry, 256> dac_{};
    std::uint64_t generation_ = 0;
};

// Widens a 6-bit DAC component to 8 bits for display.
constexpr std::uint8_t widen_dac(std::uint8_t v) {
    return static_cast<std::uint8_t>(v * 4 + v / 16);
}

// The default 256-colour DAC palette that a mode 13h set loads.
const std::array<DacEntry, 256>& default_vga_palette();

void bios_int10(Regs& r);

} // namespace pc
