#include "pc/vga.h"

#include "pc/machine.h"

#include <cstring>

namespace pc {

namespace {
constexpr std::uint32_t kVideoBase = kVideoSeg * 16u;
constexpr std::uint32_t kVideoEnd = 0xC0000;
constexpr std::uint32_t kTextBase = kTextSeg * 16u;

std::array<DacEntry, 256> make_default_palette() {
    std::array<DacEntry, 256> p{};
    auto set = [&p](int i, int r, int g, int b) {
        p[i] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(b)};
    };
    static const std::uint8_t ega[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42}, {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) set(i, ega[i][0], ega[i][1], ega[i][2]);
    static const std::uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) set(16 + i, grey[i], grey[i], grey[i]);
    static const std::uint8_t ramps[9][5] = {
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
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

void Vga::set_mode(std::uint8_t mode) {
    RealMemory& mem = m_.memory();
    if (mode == 0x13) {
        std::memset(mem.at(kVideoBase, 0x10000), 0, 0x10000);
        dac_ = default_vga_palette();
    } else {
        std::uint8_t* text = mem.at(kTextBase, 0x8000);
        for (std::uint32_t i = 0; i < 0x8000; i += 2) {
            text[i] = 0x20;
            text[i + 1] = 0x07;
        }
    }
    mode_ = mode;
    mem.write8(kBiosDataSeg * 16u + 0x49, mode);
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
    if (n == 0 || lin >= kVideoEnd || lin + n <= kVideoBase) return;
    ++generation_;
    if (mode_ == 0x13 && lin == kVideoBase && n >= kScreenBytes) m_.notify_present();
}

void Vga::visible_rgb(std::uint8_t* out) const {
    if (mode_ != 0x13) {
        std::memset(out, 0, kScreenBytes * 3);
        return;
    }
    const std::uint8_t* pixels = m_.memory().at(kVideoBase, kScreenBytes);
    auto widen = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 4 + v / 16); };
    for (std::uint32_t i = 0; i < kScreenBytes; ++i) {
        const DacEntry& e = dac_[pixels[i]];
        out[3 * i] = widen(e.r);
        out[3 * i + 1] = widen(e.g);
        out[3 * i + 2] = widen(e.b);
    }
}

void bios_int10(Regs& r) {
    Machine& m = machine();
    if (r.ah() == 0x00) {
        m.vga().set_mode(r.al() & 0x7F);
    } else if (r.ax == 0x1012) {
        const std::uint8_t* rgb = m.memory().at_far(make_far(r.es, r.dx), r.cx * 3u);
        if (rgb) m.vga().write_dac(r.bx, r.cx, rgb);
    }
}

} // namespace pc
