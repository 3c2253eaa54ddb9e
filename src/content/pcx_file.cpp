/*
 * Writes and checks 320 x 200 PCX files, and reads back their pixels or just their palette. Both
 * readers run check_pcx first, because its length test is what makes their fixed offsets from
 * either end valid. Full decoding passes through game15's global PCX, p256 and ScrBuf, so each
 * call overwrites the state left by the last one, and the result is copied out before returning.
 */
#include "pcx_file.h"

#include "errors.h"
#include "game15/game15.h"
#include "io.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>

namespace tools {

namespace {

// PCX stores its 16-bit fields low byte first: 320 (140h) becomes 40h, 01h. The two bytes must
// already exist in `out`.
void put16(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

unsigned get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<unsigned>(b[at] | (b[at + 1] << 8));
}

// Codes one row as single bytes or as pairs of count and value. The row 5, 5, 5, 200, 7 becomes
// C3h 05h, C1h C8h, 07h.
void encode_line(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> line) {
    std::size_t i = 0;
    while (i < line.size()) {
        const std::uint8_t v = line[i];
        std::size_t run = 1;
        // The count has only the low six bits of its byte, hence the limit of 63. A row of 320
        // equal pixels takes five runs of 63 and one of 5.
        while (i + run < line.size() && line[i + run] == v && run < 63)
            ++run;
        // A byte with both top bits set is read as a count, so a lone value from C0h up needs a
        // run of one.
        if (run == 1 && v < 0xC0) {
            out.push_back(v);
        } else {
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
            out.push_back(v);
        }
        i += run;
    }
}

} // namespace

// `pixels` must hold at least 64000 indices, since each row is cut from it by offset. Header bytes
// not set below stay zero.
std::vector<std::uint8_t> encode_pcx(std::span<const std::uint8_t> pixels, const Palette& palette) {
    std::vector<std::uint8_t> out(kPcxHeaderBytes, 0);
    out[0] = 10; // ZSoft
    out[1] = 5;  // version 5: 256-colour palette trailer
    out[2] = 1;  // run-length coding
    out[3] = 8;  // bits per pixel in a plane
    put16(out, 4, 0);
    put16(out, 6, 0);
    // The window's far corner is inclusive, so 319 and 199 stand for 320 x 200.
    put16(out, 8, kScreenWidth - 1);
    put16(out, 10, kScreenHeight - 1);
    put16(out, 12, kScreenWidth);
    put16(out, 14, kScreenHeight);
    for (std::size_t i = 0; i < 16; ++i) { // the 16-colour header palette: the first 16 entries
        out[16 + 3 * i] = palette.colours[i].r;
        out[17 + 3 * i] = palette.colours[i].g;
        out[18 + 3 * i] = palette.colours[i].b;
    }
    out[65] = 1; // one plane
    put16(out, 66, kScreenWidth);
    put16(out, 68, 1); // palette information: colour
    // Each row is coded separately, so no run crosses from one row into the next.
    for (int y = 0; y < kScreenHeight; ++y)
        encode_line(out, pixels.subspan(static_cast<std::size_t>(y) * kScreenWidth, kScreenWidth));
    out.push_back(12);
    // All 256 entries are written whatever palette.count says, because the trailer has a fixed
    // size.
    for (const Rgb& c : palette.colours) {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    return out;
}

// Too few bytes (under 128 + 769 = 897) or a wrong first byte throws; the other mismatches only
// warn, and a null `err` skips them.
void check_pcx(std::span<const std::uint8_t> bytes, const std::string& name, std::ostream* err) {
    if (bytes.size() < kPcxHeaderBytes + kPcxTrailerBytes)
        throw InputError(name, std::to_string(bytes.size()) +
                                   " bytes, too short for a PCX header and a 256-colour palette");
    if (bytes[0] != 10)
        throw InputError(name,
                         "is not a PCX file (first byte " + std::to_string(bytes[0]) + ", not 10)");
    if (!err) return;
    // Both corners are inclusive, hence the + 1. If the minimum exceeds the maximum the
    // subtraction wraps, and the 16-bit mask below keeps the reported size in range: 10 to 5 shows
    // as 65532.
    const unsigned width = get16(bytes, 8) - get16(bytes, 4) + 1;
    const unsigned height = get16(bytes, 10) - get16(bytes, 6) + 1;
    const auto note = [&](const std::string& what) {
        warn(*err, name, what + "; the demo decodes it as a 320 x 200 picture all the same");
    };
    if (bytes[1] != 5) note("PCX version " + std::to_string(bytes[1]) + ", not 5");
    if (bytes[2] != 1) note("encoding " + std::to_string(bytes[2]) + ", not 1 (run-length)");
    if (bytes[3] != 8) note(std::to_string(bytes[3]) + " bits per pixel, not 8");
    if (bytes[65] != 1) note(std::to_string(bytes[65]) + " planes, not 1");
    if ((width & 0xFFFF) != 320 || (height & 0xFFFF) != 200)
        note("a picture of " + std::to_string(width & 0xFFFF) + " x " +
             std::to_string(height & 0xFFFF) + ", not 320 x 200");
    if (bytes[bytes.size() - kPcxTrailerBytes] != 12)
        note("no 256-colour palette marker (12) 769 bytes before the end, so the last 768 bytes "
             "are taken as the palette");
}

Picture decode_pcx_with_library(std::span<const std::uint8_t> bytes, const std::string& name) {
    check_pcx(bytes, name, nullptr);
    // The three steps of pcx2buf on the file's bytes: the header into PCX,
    // the trailer into p256, then expand_pcx from byte 128.
    std::memcpy(&game15::PCX, bytes.data(), sizeof game15::PCX);
    // The copy starts at the marker byte, 769 before the end, not at the first colour.
    std::memcpy(&game15::p256, bytes.data() + bytes.size() - kPcxTrailerBytes, sizeof game15::p256);
    // The stream is opened for reading only, so the bytes behind the const_cast are not written;
    // the unique_ptr closes it on every way out.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fp(
        fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb"), std::fclose);
    if (!fp) throw InputError(name, "cannot be read");
    std::fseek(fp.get(), static_cast<long>(kPcxHeaderBytes), SEEK_SET);
    game15::expand_pcx(fp.get());

    Picture pic;
    pic.pixels.assign(game15::ScrBuf, game15::ScrBuf + kScreenPixels);
    for (std::size_t i = 0; i < 256; ++i) {
        const game15::ColorRegister& c = game15::p256.Palette[i];
        pic.palette.colours[i] = {c.red, c.green, c.blue};
    }
    return pic;
}

Palette read_pcx_palette(std::span<const std::uint8_t> bytes, const std::string& name) {
    check_pcx(bytes, name, nullptr);
    Palette p;
    // Counted from the end of the file, so the compressed rows need not be decoded and the marker
    // byte is not consulted.
    const std::size_t at = bytes.size() - 768;
    for (std::size_t i = 0; i < 256; ++i)
        p.colours[i] = {bytes[at + 3 * i], bytes[at + 3 * i + 1], bytes[at + 3 * i + 2]};
    return p;
}

} // namespace tools
