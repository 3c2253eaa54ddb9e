/*
 * Keeps the state of the video card: its mode, its DAC colours and a counter that front ends can
 * watch for changes. Interrupt 10h reaches set_mode and write_dac, while writes to video memory by
 * the machine's services arrive through on_write after the bytes are in place. The pixels
 * themselves stay in the machine's memory, and visible_rgb combines them with the DAC only when a
 * picture is asked for.
 */
#include "pc/vga.h"

#include "pc/machine.h"

#include <cstring>
#include <vector>

namespace pc {

namespace {
constexpr std::uint32_t kVideoBase = kVideoSeg * 16u;
constexpr std::uint32_t kVideoBytes = 0x10000; // the 64 KiB window at A000:0000
constexpr std::uint32_t kVideoEnd = 0xC0000;   // linear A0000h-BFFFFh is video memory
constexpr std::uint32_t kTextBase = kTextSeg * 16u;
constexpr std::uint32_t kTextBytes = 0x8000; // 16 K character-attribute words

std::array<DacEntry, 256> make_default_palette() {
    std::array<DacEntry, 256> p{};
    auto set = [&p](int i, int r, int g, int b) {
        p[i] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(b)};
    };
    static const std::uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i)
        set(i, ega[i][0], ega[i][1], ega[i][2]);
    static const std::uint8_t grey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                          28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        set(16 + i, grey[i], grey[i], grey[i]);
    static const std::uint8_t ramps[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // Nine blocks of 24 colours fill entries 32 to 247. Each block is a hue circle of six runs of
    // four, and each run moves one component between lo and hi, leaving its end value to the next
    // run. Block 0 starts at entry 32 with blue (0, 0, 63), reaches magenta (63, 0, 63) at 36 and
    // red (63, 0, 0) at 40.
    for (int blk = 0; blk < 9; ++blk) {
        const std::uint8_t* r = ramps[blk];
        const int base = 32 + blk * 24;
        const int lo = r[0], hi = r[4];
        for (int k = 0; k < 4; ++k) {
            set(base + k, r[k], lo, hi);
            set(base + 4 + k, hi, lo, r[4 - k]);
            set(base + 8 + k, hi, r[k], lo);
            set(base + 12 + k, r[4 - k], hi, lo);
            set(base + 16 + k, lo, hi, r[k]);
            set(base + 20 + k, lo, r[4 - k], hi);
        }
    }
    // 248-255 stay black.
    return p;
}
} // namespace

const std::array<DacEntry, 256>& default_vga_palette() {
    static const std::array<DacEntry, 256> palette = make_default_palette();
    return palette;
}

void Vga::set_mode(std::uint8_t al) {
    const std::uint8_t mode = al & 0x7F;
    const bool keep_memory = (al & 0x80) != 0;
    // Leaves before anything is touched, so an ignored mode changes neither the BIOS data area nor
    // the change counter.
    if (mode != 0x03 && mode != 0x13) return;
    RealMemory& mem = m_.memory();
    if (!keep_memory) {
        if (mode == 0x13) {
            std::memset(mem.at(kVideoBase, kVideoBytes), 0, kVideoBytes);
        } else {
            std::uint8_t* text = mem.at(kTextBase, kTextBytes);
            for (std::uint32_t i = 0; i < kTextBytes; i += 2) {
                text[i] = 0x20;
                text[i + 1] = 0x07;
            }
        }
    }
    // A switch to text mode leaves the DAC as the program last loaded it.
    if (mode == 0x13) dac_ = default_vga_palette();
    mode_ = mode;
    const std::uint32_t bda = kBiosDataSeg * 16u;
    mem.write8(bda + 0x49, mode);
    mem.write8(bda + 0x87, static_cast<std::uint8_t>((mem.read8(bda + 0x87) & 0x7F) | (al & 0x80)));
    ++generation_;
}

void Vga::write_dac(unsigned first, unsigned count, const std::uint8_t* rgb) {
    for (unsigned i = 0; i < count; ++i) {
        DacEntry& e = dac_[(first + i) & 0xFF];
        e.r = rgb[3 * i] & 0x3F;
        e.g = rgb[3 * i + 1] & 0x3F;
        e.b = rgb[3 * i + 2] & 0x3F;
    }
    if (count) ++generation_;
}

void Vga::on_write(std::uint32_t lin, std::size_t n) {
    // The range is half-open: a write ending exactly at A0000h is ignored, while 16 bytes from
    // 9FFF8h reach into video memory and count.
    if (n == 0 || lin >= kVideoEnd || lin + n <= kVideoBase) return;
    ++generation_;
    // Only a single write that starts at the first pixel and covers the screen counts as a
    // present; two halves of 32000 bytes move the counter twice but notify nobody. The counter
    // moves first, so the observer already sees the new value.
    if (mode_ == 0x13 && lin == kVideoBase && n >= kScreenBytes) m_.notify_present();
}

void Vga::visible_rgb(std::uint8_t* out) const {
    if (mode_ != 0x13) {
        std::memset(out, 0, kRgbBytes);
        return;
    }
    const std::uint8_t* pixels = m_.memory().at(kVideoBase, kScreenBytes);
    for (std::uint32_t i = 0; i < kScreenBytes; ++i) {
        const DacEntry& e = dac_[pixels[i]];
        // Widening maps 6 bits onto the full 8-bit range: 42 becomes 168 + 2 = 170.
        out[3 * i] = widen_dac(e.r);
        out[3 * i + 1] = widen_dac(e.g);
        out[3 * i + 2] = widen_dac(e.b);
    }
}

void bios_int10(Regs& r) {
    Machine& m = machine();
    if (r.ah() == 0x00) {
        m.vga().set_mode(r.al());
    } else if (r.ax == 0x1012) {
        // The BIOS reads the table through ES, DX counting up within the
        // segment; bytes outside memory read as an open bus.
        std::vector<std::uint8_t> rgb(r.cx * 3u);
        // The cast wraps the offset at 64 KiB: with DX = FFFEh and CX = 1, the three bytes come
        // from offsets FFFEh, FFFFh and 0000h.
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = m.memory().read8(linear(make_far(r.es, static_cast<std::uint16_t>(r.dx + i))));
        m.vga().write_dac(r.bx, r.cx, rgb.data());
    }
}

} // namespace pc
