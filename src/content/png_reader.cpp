/*
 * Turns PNG bytes into an Image, or only judges them, in two stages: a walk over the chunks
 * gathers header, palette, transparency and compressed data into one Parsed, and a pixel stage
 * then inflates, unfilters and places the samples. The public functions differ in how far they go:
 * a full decode, a check whose result is dropped, or a palette read that stops at the first image
 * data. Failures inside are thrown without the file's name and leave as an InputError that carries
 * it. The pixel stage does not judge the header again, so it relies on a walk that ran to the end
 * with its data kept.
 */
#include "png_reader.h"

#include "errors.h"

#include <array>
#include <cstring>

namespace tools {

namespace {

// A failure that knows its reason but not the file. The public functions catch it and add the
// name; an InputError thrown by a size rule's check is no Bad, so it passes through them
// unchanged.
struct Bad {
    std::string why;
};

// PNG stores its numbers high byte first. The bytes are widened before the shift because a byte
// promoted to int and shifted by 24 could reach the sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Works a byte at a time through a table made on the first call and kept. The low bit goes first,
// so the register shifts right; it starts as all ones and is inverted at the end.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool is_letter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    // Samples stored per pixel. An indexed pixel counts as one, its index. The default serves
    // colour type 6, the only other type that parse lets through.
    int channels() const {
        switch (colour) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
        default:
            return 4;
        }
    }
};

// The longest IDAT chunk of a picture: more than its data could ever be
// compressed to (libpng's own measure of it), and never below the bound of
// any other chunk.
std::uint64_t idat_chunk_limit(const Header& h) {
    // Counts a whole byte for samples of less than 8 bits, so small depths are overestimated. The
    // 1 is the row's filter byte; it also keeps the divisor below above zero while the header is
    // still empty.
    const std::uint64_t row = std::uint64_t{h.width} * static_cast<std::uint64_t>(h.channels()) *
                                  (h.depth > 8 ? 2u : 1u) +
                              1 + (h.interlace ? 6u : 0u);
    std::uint64_t limit = std::uint64_t{h.height} * row;
    const std::uint64_t factor = row > 32566 ? 32566 : row;
    // For 10000 x 1000 in 8-bit RGBA, row is 40001 and limit 40001000; the factor is capped at
    // 32566, so 6 + 5 * 1229 = 6151 is added, giving 40007151.
    limit += 6 + 5 * (limit / factor + 1);
    if (limit > 0x7FFFFFFFu) limit = 0x7FFFFFFFu;
    return limit < kMaxPngChunkBytes ? kMaxPngChunkBytes : limit;
}

struct Parsed {
    Header h;
    bool has_palette = false;
    Palette palette;
    bool has_trns = false;
    std::array<std::uint16_t, 3> trns{}; // grey, or red, green, blue
    std::vector<std::uint8_t> alpha;     // indexed: the alpha of the first entries
    std::vector<std::uint8_t> idat;
    // Counted even when the data itself is not kept, so that a check without data can still tell
    // an empty picture.
    std::size_t idat_bytes = 0;
    // Set by any PLTE or tRNS with a right CRC, used or not, whereas has_palette and has_trns say
    // that its content applies. Duplicates are judged by these.
    bool seen_plte = false, seen_trns = false;
};

// Reads the chunks by the rule of check_png_chunks: the header, the
// palette, tRNS and the image data (all of it, unless `header_only`, which
// stops at the first IDAT; kept only with `keep_data`).
Parsed parse(std::span<const std::uint8_t> b, bool header_only, const SizeRule* rule,
             bool keep_data = true) {
    if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) throw Bad{"not a PNG file"};
    Parsed p;
    std::size_t at = 8;
    bool seen_header = false, seen_end = false;
    // The IDAT chunks seen so far, and whether another chunk followed them.
    bool seen_data = false, data_ended = false;
    while (!seen_end) {
        // The 12 bytes are a chunk's length, type and CRC. `at` never passes the end of the file,
        // since each length is held against what is left before moving on, so the subtraction
        // cannot wrap.
        if (b.size() - at < 12) throw Bad{"the file ends too early"};
        const std::uint32_t len = be32(b.data() + at);
        if (len > 0x7FFFFFFFu || len > b.size() - at - 12) throw Bad{"the file ends too early"};
        const std::uint8_t* type = b.data() + at + 4;
        const std::uint8_t* data = type + 4;
        const bool critical = (type[0] & 0x20) == 0;
        if (!is_letter(type[0]) || !is_letter(type[1]) || !is_letter(type[2]) ||
            !is_letter(type[3]))
            throw Bad{"a chunk whose type is not four letters"};
        const bool is_idat = std::memcmp(type, "IDAT", 4) == 0;
        // Judged before the CRC is computed, so an overlong chunk is refused without reading its
        // data. An IDAT before any IHDR meets an empty header, whose limit of 11 is raised to the
        // general 8000000.
        if (is_idat ? len > idat_chunk_limit(p.h) : len > kMaxPngChunkBytes)
            throw Bad{std::string(reinterpret_cast<const char*>(type), 4) + " chunk of " +
                      std::to_string(len) + " bytes, more than " +
                      (is_idat ? "the picture's data could take" : "8000000")};
        // Must come before the CRC test: an ancillary chunk that is skipped for a wrong CRC still
        // breaks the run of IDAT chunks.
        if (seen_data && !is_idat) data_ended = true;
        // The CRC covers the type and the data, hence len + 4, but not the length field. A skipped
        // chunk leaves no trace in the seen flags, so a good tRNS may follow a damaged one.
        if (crc32(type, len + 4) != be32(data + len)) {
            if (critical)
                throw Bad{std::string(reinterpret_cast<const char*>(type), 4) + ": CRC error"};
            at += 12 + len;
            continue;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        // Moved on before the chunk is handled, so that a `continue` further down does not read
        // the same chunk again. `data` still points into this one.
        at += 12 + len;
        if (!seen_header && name != "IHDR") throw Bad{"missing IHDR"};
        if (name == "IHDR") {
            if (seen_header || len != 13) throw Bad{"a damaged IHDR"};
            seen_header = true;
            p.h.width = be32(data);
            p.h.height = be32(data + 4);
            p.h.depth = data[8];
            p.h.colour = data[9];
            p.h.interlace = data[12];
            if (p.h.width == 0 || p.h.height == 0 || p.h.width > 0x7FFFFFFFu ||
                p.h.height > 0x7FFFFFFFu)
                throw Bad{"an image of no size"};
            // Without a rule any size from 1 to 0x7FFFFFFF passes. The size is judged here, long
            // before decode allocates the pixels.
            if (rule) {
                rule->check(p.h.width, p.h.height);
                if (p.h.width > rule->max_width || p.h.height > rule->max_height)
                    throw Bad{"the image is larger than the limits"};
            }
            const int d = p.h.depth;
            bool ok = false;
            switch (p.h.colour) {
            case 0:
                ok = d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
                break;
            case 3:
                ok = d == 1 || d == 2 || d == 4 || d == 8;
                break;
            case 2:
            case 4:
            case 6:
                ok = d == 8 || d == 16;
                break;
            default:
                ok = false;
            }
            if (!ok) throw Bad{"an invalid colour type or bit depth"};
            if (data[10] != 0 || data[11] != 0 || p.h.interlace > 1)
                throw Bad{"an unknown compression, filter or interlace method"};
        } else if (name == "PLTE") {
            if (p.has_palette || p.seen_plte) throw Bad{"two PLTE chunks"};
            if (seen_data) throw Bad{"a PLTE after the image data"};
            p.seen_plte = true;
            if (len % 3 != 0 || len == 0 || len > 768) throw Bad{"a damaged palette"};
            // The length has been judged by now, so even a palette that is dropped must be well
            // formed, and it stays marked as seen: a second PLTE in a grey picture is still
            // refused.
            if (p.h.colour == 0 || p.h.colour == 4) continue; // no meaning for grey
            p.has_palette = true;
            p.palette.count = static_cast<int>(len / 3);
            for (std::size_t i = 0; i < len / 3; ++i)
                p.palette.colours[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
        } else if (name == "tRNS") {
            if (p.seen_trns) throw Bad{"two tRNS chunks"};
            if (seen_data) throw Bad{"a tRNS after the image data"};
            p.seen_trns = true;
            if (p.h.colour == 0 && len == 2) {
                p.has_trns = true;
                // Kept at the picture's own depth, not scaled to 8 bits, because put_pixel
                // compares it with raw samples.
                p.trns[0] = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
            } else if (p.h.colour == 3 && p.has_palette && len > 0 &&
                       len <= static_cast<std::uint32_t>(p.palette.count)) {
                // As libpng: a tRNS longer than the palette, or before it,
                // is ignored.
                p.alpha.assign(data, data + len);
            } else if (p.h.colour == 2 && len == 6) {
                p.has_trns = true;
                for (std::size_t k = 0; k < 3; ++k)
                    p.trns[k] = static_cast<std::uint16_t>(data[2 * k] << 8 | data[2 * k + 1]);
            }
        } else if (name == "IDAT") {
            if (p.h.colour == 3 && !p.has_palette) throw Bad{"indexed PNG without a palette"};
            // Comes after the palette test, so a caller that wants only the header still gets an
            // indexed picture's palette or an error. Nothing from here on is judged then, not even
            // this IDAT's place in the run.
            if (header_only) return p;
            if (data_ended) throw Bad{"IDAT chunks apart: another chunk between them"};
            seen_data = true;
            if (keep_data) p.idat.insert(p.idat.end(), data, data + len);
            p.idat_bytes += len;
        } else if (name == "IEND") {
            seen_end = true;
        } else if (critical) {
            throw Bad{name + ": unknown critical chunk"};
        }
    }
    // IDAT chunks that are all of length zero count as no data, as does a file that reaches IEND
    // without one.
    if (p.idat_bytes == 0) throw Bad{"no image data"};
    if (p.h.colour == 3 && !p.has_palette) throw Bad{"indexed PNG without a palette"};
    return p;
}

// Rounded up to whole bytes, since each row starts on a new byte: 5 pixels of one 2-bit sample are
// 10 bits, (10 + 7) / 8 = 2 bytes. The filter byte is not included.
std::size_t row_bytes(const Header& h, std::uint32_t width) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(h.channels()) *
                static_cast<std::size_t>(h.depth) +
            7) /
           8;
}

// Picks whichever of left, above and upper left lies nearest to a + b - c, with ties going to a,
// then b. For 10, 20 and 12 the estimate is 18, the distances 8, 2 and 6, and b = 20 is chosen.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the filters of one (sub-)image of w x h, in place of `rows`
// (each row's filter byte first); returns the rows without their bytes.
std::vector<std::uint8_t> unfilter(const std::uint8_t* in, const Header& h, std::uint32_t w,
                                   std::uint32_t rows) {
    const std::size_t stride = row_bytes(h, w);
    // How many bytes back the same byte of the previous pixel lies: 6 for 16-bit RGB. Pixels
    // smaller than a byte use 1, so the filters work on whole bytes there.
    const std::size_t bpp =
        std::max<std::size_t>(1, static_cast<std::size_t>(h.channels() * h.depth) / 8);
    std::vector<std::uint8_t> out(stride * rows);
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t filter = in[y * (stride + 1)];
        const std::uint8_t* src = in + y * (stride + 1) + 1;
        std::uint8_t* cur = out.data() + y * stride;
        const std::uint8_t* up = y ? cur - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // The neighbours are read from the output, already unfiltered, so rows must go top
            // down and bytes left to right. Those outside the image count as 0, and each interlace
            // pass starts afresh that way.
            const int a = x >= bpp ? cur[x - bpp] : 0;
            const int b = up ? up[x] : 0;
            const int c = up && x >= bpp ? up[x - bpp] : 0;
            int v = src[x];
            switch (filter) {
            case 0:
                break;
            case 1:
                v += a;
                break;
            case 2:
                v += b;
                break;
            case 3:
                v += (a + b) / 2;
                break;
            case 4:
                v += paeth(a, b, c);
                break;
            default:
                throw Bad{"bad adaptive filter value"};
            }
            // The cast keeps the sum modulo 256, which is how the filters are defined: 200 + 100
            // gives 44.
            cur[x] = static_cast<std::uint8_t>(v);
        }
    }
    return out;
}

// Sample `i` (0-based, across the row) of a row at the header's depth.
unsigned sample(const std::uint8_t* row, std::size_t i, int depth) {
    switch (depth) {
    case 16:
        return static_cast<unsigned>(row[2 * i] << 8 | row[2 * i + 1]);
    case 8:
        return row[i];
    default: {
        // Packed samples start at the high end of the byte. At depth 2, sample 5 starts at bit 10:
        // byte 1, shifted by 8 - 2 - 2 = 4, masked with 3.
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        const unsigned byte = row[bit / 8];
        const unsigned shift = 8 - static_cast<unsigned>(depth) - static_cast<unsigned>(bit % 8);
        return (byte >> shift) & ((1u << depth) - 1);
    }
    }
}

// Writes pixel (x, y) of the output from sample position `i` of `row`.
void put_pixel(Image& img, const Parsed& p, const std::uint8_t* row, std::size_t i, std::size_t x,
               std::size_t y) {
    const Header& h = p.h;
    const std::size_t at = y * static_cast<std::size_t>(img.width) + x;
    if (img.indexed) {
        img.pixels[at] = static_cast<std::uint8_t>(sample(row, i, h.depth));
        return;
    }
    const int ch = h.channels();
    const auto eight = [&](unsigned v) -> std::uint8_t {
        if (h.depth == 16) return static_cast<std::uint8_t>(v >> 8);
        if (h.depth == 8) return static_cast<std::uint8_t>(v);
        // Spreads the small depths over the full range: at depth 4, 7 becomes 7 * 255 / 15 = 119
        // and 15 becomes 255.
        return static_cast<std::uint8_t>(v * 255 / ((1u << h.depth) - 1));
    };
    std::array<unsigned, 4> s{};
    for (int k = 0; k < ch; ++k)
        s[static_cast<std::size_t>(k)] =
            sample(row, i * static_cast<std::size_t>(ch) + static_cast<std::size_t>(k), h.depth);
    std::uint8_t* o = img.pixels.data() + 4 * at;
    switch (h.colour) {
    case 0:
        o[0] = o[1] = o[2] = eight(s[0]);
        // Compares the sample at full depth. After the cut to 8 bits, 16-bit greys that differ
        // only in the low byte would all turn transparent.
        o[3] = p.has_trns && s[0] == p.trns[0] ? 0 : 255;
        break;
    case 4:
        o[0] = o[1] = o[2] = eight(s[0]);
        o[3] = eight(s[1]);
        break;
    case 2:
        for (std::size_t k = 0; k < 3; ++k)
            o[k] = eight(s[k]);
        o[3] = p.has_trns && s[0] == p.trns[0] && s[1] == p.trns[1] && s[2] == p.trns[2] ? 0 : 255;
        break;
    default:
        for (std::size_t k = 0; k < 4; ++k)
            o[k] = eight(s[k]);
    }
}

struct Pass {
    int x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// How many of n columns or rows a pass touches, rounded up: for n = 20, start 4 and step 8 it is
// (16 + 7) / 8 = 2, namely 4 and 12. A picture no larger than the start gives 0.
std::uint32_t pass_size(std::uint32_t n, int start, int step) {
    return n > static_cast<std::uint32_t>(start)
               ? (n - static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(step) - 1) /
                     static_cast<std::uint32_t>(step)
               : 0;
}

Image decode(const Parsed& p) {
    const Header& h = p.h;
    Image img;
    // Fits an int, because parse refuses anything above 0x7FFFFFFF.
    img.width = static_cast<int>(h.width);
    img.height = static_cast<int>(h.height);
    img.indexed = h.colour == 3;
    if (img.indexed) {
        img.palette = p.palette;
        img.alpha = p.alpha;
    }
    // What the image data must hold, pass by pass.
    std::vector<std::array<std::uint32_t, 2>> passes;
    if (h.interlace == 0) {
        passes.push_back({h.width, h.height});
    } else {
        for (const Pass& ps : kAdam7)
            passes.push_back({pass_size(h.width, ps.x0, ps.dx), pass_size(h.height, ps.y0, ps.dy)});
    }
    std::size_t expected = 0;
    // A pass with no columns or no rows has no bytes in the stream, not even filter bytes. The
    // loop below must skip the same passes, or `at` would drift from the data.
    for (const auto& [w, rows] : passes)
        if (w && rows) expected += (row_bytes(h, w) + 1) * rows;
    std::string why;
    const auto raw = inflate_image_data(p.idat, expected, why);
    if (!raw) throw Bad{why};
    if (raw->size() < expected) throw Bad{"not enough image data"};

    const std::size_t n = static_cast<std::size_t>(h.width) * h.height;
    img.pixels.assign(img.indexed ? n : 4 * n, 0);
    std::size_t at = 0;
    for (std::size_t k = 0; k < passes.size(); ++k) {
        const auto [w, rows] = passes[k];
        if (!w || !rows) continue;
        const std::vector<std::uint8_t> rowsdata = unfilter(raw->data() + at, h, w, rows);
        at += (row_bytes(h, w) + 1) * rows;
        // A picture without interlacing is one pass that starts at 0 and steps by 1, so both kinds
        // share the loop below.
        const Pass ps = h.interlace ? kAdam7[k] : Pass{0, 0, 1, 1};
        const std::size_t stride = row_bytes(h, w);
        for (std::uint32_t y = 0; y < rows; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                put_pixel(img, p, rowsdata.data() + y * stride, x,
                          static_cast<std::size_t>(ps.x0) +
                              static_cast<std::size_t>(x) * static_cast<std::size_t>(ps.dx),
                          static_cast<std::size_t>(ps.y0) +
                              static_cast<std::size_t>(y) * static_cast<std::size_t>(ps.dy));
    }
    return img;
}

} // namespace

Image decode_png(std::span<const std::uint8_t> bytes, const std::string& name,
                 const SizeRule& rule) {
    // Tested ahead of parse, which tests it too, so that a file of another kind is called no PNG
    // at all and not an unreadable one.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        throw InputError(name, "is not a PNG file");
    try {
        return decode(parse(bytes, false, &rule));
    } catch (const Bad& b) {
        throw InputError(name, "is not a readable PNG: " + b.why);
    }
}

void check_png_chunks(std::span<const std::uint8_t> bytes, const std::string& name,
                      const SizeRule* rule, bool header_only) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        throw InputError(name, "is not a PNG file");
    try {
        // Only the exceptions matter here; the last argument spares copying the image data.
        parse(bytes, header_only, rule, false);
    } catch (const Bad& b) {
        throw InputError(name, "is not a readable PNG: " + b.why);
    }
}

std::optional<Palette> decode_png_palette(std::span<const std::uint8_t> bytes,
                                          const std::string& name) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        throw InputError(name, "is not a PNG file");
    try {
        const Parsed p = parse(bytes, true, nullptr);
        // A truecolour file may carry a PLTE as well, but its pixels do not index it, so the
        // colour type decides and not the presence of a palette.
        if (p.h.colour != 3) return std::nullopt;
        return p.palette;
    } catch (const Bad& b) {
        throw InputError(name, "is not a readable PNG: " + b.why);
    }
}

} // namespace tools
