/*
 * Assembles PCX files from parts held in byte vectors. pcx_picture makes the header and the coded
 * pixels and joins them with the trailer through pcx_file, which does not compare its parts, so a
 * test can pair a header with data of another size. The header and the encoder share
 * bytes_per_line, so for one width the declared line length matches the coded lines.
 */
#include "support/pcx_writer.h"

#include <algorithm>
#include <stdexcept>

namespace test {

namespace {
// Low byte first: 319 is stored as 3Fh, 01h. The caller must leave room for both bytes.
void put16(Bytes& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
// Rounds up to even: 5 gives 6, and 6 stays 6.
int bytes_per_line(int width) {
    return (width + 1) & ~1;
}
} // namespace

Bytes pcx_header(int width, int height) {
    Bytes h(128, 0);
    h[0] = 10; // ZSoft
    h[1] = 5;  // version 5
    h[2] = 1;  // run-length coded
    h[3] = 8;  // bits per pixel
    put16(h, 4, 0);
    put16(h, 6, 0);
    // The last column and row are inclusive, so a width of 320 is stored as 319.
    put16(h, 8, width - 1);
    put16(h, 10, height - 1);
    put16(h, 12, 72);
    put16(h, 14, 72);
    h[65] = 1; // one plane
    put16(h, 66, bytes_per_line(width));
    return h;
}

Bytes pcx_encode(const Bytes& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument("pcx_encode: pixels do not match the size");
    Bytes out;
    // Reused for each line; the copy writes only `width` bytes, so the pad byte of an odd width
    // stays 0.
    Bytes line(static_cast<std::size_t>(bytes_per_line(width)), 0);
    for (int y = 0; y < height; ++y) {
        std::copy(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width,
                  pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * width, line.begin());
        std::size_t x = 0;
        while (x < line.size()) {
            const std::uint8_t v = line[x];
            std::size_t run = 1;
            // A count has six bits beside C0h, hence 63. A run of 100 becomes FFh v, E5h v (63 +
            // 37).
            while (x + run < line.size() && run < 63 && line[x + run] == v)
                ++run;
            // A lone C8h is coded C1h C8h, because a reader takes a byte from C0h up as a count.
            if (run == 1 && v < 0xC0) {
                out.push_back(v);
            } else {
                out.push_back(static_cast<std::uint8_t>(0xC0 | run));
                out.push_back(v);
            }
            x += run;
        }
    }
    return out;
}

Bytes pcx_trailer(const Bytes& palette768) {
    if (palette768.size() != 768)
        throw std::invalid_argument("pcx_trailer: palette is not 768 bytes");
    Bytes t;
    t.push_back(12);
    t.insert(t.end(), palette768.begin(), palette768.end());
    return t;
}

Bytes test_palette() {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<std::uint8_t>(i);
        p[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
    }
    return p;
}

Bytes pcx_file(const Bytes& header, const Bytes& data, const Bytes& palette768) {
    Bytes f = header;
    f.insert(f.end(), data.begin(), data.end());
    if (!palette768.empty()) {
        const Bytes t = pcx_trailer(palette768);
        f.insert(f.end(), t.begin(), t.end());
    }
    return f;
}

Bytes pcx_picture(const Bytes& pixels, int width, int height, const Bytes& palette768) {
    return pcx_file(pcx_header(width, height), pcx_encode(pixels, width, height), palette768);
}

Bytes background_pixels() {
    Bytes p(320 * 200);
    // The fixed seed and wrapping unsigned arithmetic give the same picture on every run.
    std::uint32_t noise = 12345;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t v;
            if (y < 60) {
                v = static_cast<std::uint8_t>(32 + y / 4); // sky: flat bands
            } else if (y < 120) {
                v = static_cast<std::uint8_t>((x / 5 + y) & 0xFF); // gradient: short runs
            } else {
                noise = noise * 1103515245u + 12345u; // ground: noise
                // The top byte is used because the low bits of such a generator repeat after short
                // periods.
                v = static_cast<std::uint8_t>(noise >> 24);
            }
            p[static_cast<std::size_t>(y) * 320 + x] = v;
        }
    }
    return p;
}

} // namespace test
