/*
 * Stores pictures with libpng and reads them back as stored, builds a PNG byte by byte with zlib's
 * help, and runs the command inside the test process on string streams. Both writers share one
 * libpng routine, while the hand-built PNG bypasses libpng because its header must disagree with
 * its data. libpng reports errors by longjmp, so writer and reader each set a jump point before
 * their first I/O call and turn a jump into a std::runtime_error.
 */
#include "tool_fixture.h"

#include "commands.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace tooltest {

namespace {

// Owns the handle for one scope, so a throw after opening still closes it. If the constructor
// throws, the destructor does not run, so fclose never gets the null pointer.
struct File {
    std::FILE* f;
    explicit File(const std::filesystem::path& p, const char* mode)
        : f(std::fopen(p.c_str(), mode)) {
        if (!f) throw std::runtime_error("cannot open " + p.string());
    }
    ~File() { std::fclose(f); }
};

void write_png(const std::filesystem::path& p, int w, int h, int colour_type, const Bytes& pixels,
               const std::vector<Rgb>& palette, const Bytes& alpha = {}) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    File file(p, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> plte;
    for (const Rgb& c : palette)
        plte.push_back({c[0], c[1], c[2]});
    // Bytes per pixel: one palette index, or four RGBA samples. With w = 3, row 2 of an RGBA
    // picture starts at byte 2 * 3 * 4 = 24. The rows point into the caller's buffer, which must
    // hold w * h * bpp bytes.
    const std::size_t bpp = colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : 4;
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y)
        rows.push_back(
            const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y * w) * bpp));
    // setjmp returns 0 on the direct call; a libpng error comes back here with a nonzero value.
    // The row and palette vectors are filled above it, so a jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write " + p.string());
    }
    png_init_io(png, file.f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    // tRNS gives alpha by palette index; palette entries past its end stay opaque.
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

} // namespace

void write_indexed_png(const std::filesystem::path& p, int w, int h, const Bytes& indices,
                       const std::vector<Rgb>& palette, const Bytes& alpha) {
    write_png(p, w, h, PNG_COLOR_TYPE_PALETTE, indices, palette, alpha);
}

void write_rgba_png(const std::filesystem::path& p, int w, int h, const Bytes& rgba) {
    write_png(p, w, h, PNG_COLOR_TYPE_RGB_ALPHA, rgba, {});
}

Png read_png(const std::filesystem::path& p) {
    File file(p, "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Png out;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng could not read " + p.string());
    }
    png_init_io(png, file.f);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (png_get_bit_depth(png, info) != 8) throw std::runtime_error(p.string() + ": not 8 bits");
    if (out.indexed) {
        png_colorp plte = nullptr;
        int n = 0;
        // plte points into storage owned by info, so the colours are copied out before the read
        // struct is destroyed.
        png_get_PLTE(png, info, &plte, &n);
        for (int i = 0; i < n; ++i)
            out.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    }
    // No transformation is requested, so a row has the stored size: for width 10, 10 bytes indexed
    // or 40 bytes RGBA.
    const std::size_t row = png_get_rowbytes(png, info);
    out.pixels.resize(row * static_cast<std::size_t>(out.height));
    // The row pointers are taken after the resize, since a reallocation would leave them dangling.
    for (int y = 0; y < out.height; ++y)
        rows.push_back(out.pixels.data() + row * static_cast<std::size_t>(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

Bytes png_claiming(std::uint32_t w, std::uint32_t h, bool indexed) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG integers are big-endian: 0x0102 is appended as 00 00 01 02.
    const auto word = [](Bytes& b, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    // The length counts the data alone, but the CRC covers type and data, hence the joined body.
    // IHDR's 13 data bytes make a chunk of 4 + 4 + 13 + 4 = 25.
    const auto chunk = [&](const char* type, const Bytes& data) {
        word(out, static_cast<std::uint32_t>(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        word(out,
             static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    Bytes ihdr;
    word(ihdr, w);
    word(ihdr, h);
    // Bit depth 8, colour type 3 (palette) or 6 (RGBA), then the standard compression and filter
    // methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(indexed ? 3 : 6), 0, 0, 0});
    chunk("IHDR", ihdr);
    if (indexed) {
        Bytes plte;
        for (const Rgb& c : test_palette())
            plte.insert(plte.end(), c.begin(), c.end());
        chunk("PLTE", plte);
    }
    // A row needs a filter byte plus its pixels, so a 100 x 100 RGBA claim needs 100 * 401 = 40100
    // bytes against these 16. A claim needing 16 or fewer, such as 1 x 3 RGBA with 15, would not
    // come up short.
    const Bytes zeros(16, 0);
    Bytes idat(compressBound(zeros.size()));
    // On entry n is the buffer's capacity; compress replaces it with the length used, to which
    // idat is then cut.
    uLongf n = idat.size();
    compress(idat.data(), &n, zeros.data(), zeros.size());
    idat.resize(n);
    chunk("IDAT", idat);
    chunk("IEND", {});
    return out;
}

std::vector<Rgb> test_palette() {
    std::vector<Rgb> p;
    // 7 * i outgrows a byte, so it wraps: entry 100 is (100, 155, 188), as 700 % 256 = 188. Red
    // alone keeps the entries distinct.
    for (int i = 0; i < 256; ++i)
        p.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                     static_cast<std::uint8_t>((7 * i) % 256)});
    return p;
}

Result run_tool(const std::vector<std::string>& args, const std::string& input) {
    // The pointers borrow from args, which outlives the call; the program name takes slot 0, as in
    // a real argv.
    std::vector<const char*> argv{"game15"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    tools::Streams io{in, out, err};
    Result r;
    r.status = tools::run(static_cast<int>(argv.size()), argv.data(), io);
    r.out = out.str();
    r.err = err.str();
    return r;
}

Bytes read_bytes(const std::filesystem::path& p) {
    // Binary mode and stream-buffer iterators keep line ends and whitespace as they are. A file
    // that cannot be opened gives an empty result, just like an empty file.
    std::ifstream f(p, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace tooltest
