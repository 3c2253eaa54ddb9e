#include "png_file.h"

#include "errors.h"
#include "png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace tools {

namespace {

// libpng reports errors by longjmp. Everything a decoding step touches is
// owned by its caller, so the jump never skips a destructor.
struct IoState {
    std::span<const std::uint8_t> input;
    std::size_t pos = 0;
    std::vector<std::uint8_t>* output = nullptr;
    char error[200] = "";
    // The rows of the picture still to be made; once none is, libpng's next
    // read (the rest of the image data, to inflate it to its end) ends the
    // reading instead, with `complete` set.
    bool counting = false;
    std::size_t rows_left = 0;
    bool complete = false;
};

// Called by libpng for each row it makes (after the row is inflated and
// unfiltered, before it is put in place): counts the rows made.
void count_row(png_structp png, png_row_infop, png_bytep) {
    auto* s = static_cast<IoState*>(png_get_io_ptr(png));
    if (s->rows_left > 0) --s->rows_left;
}

// The rows libpng makes for a picture of w x h: each pass's rows, of the
// passes that have pixels (Adam7's seven, or the one pass).
std::size_t rows_made(std::uint32_t w, std::uint32_t h, bool interlaced) {
    if (!interlaced) return h;
    static constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const auto count = [](std::uint32_t n, int start, int step) -> std::size_t {
        return n > static_cast<std::uint32_t>(start)
                   ? (n - static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(step) -
                      1) /
                         static_cast<std::uint32_t>(step)
                   : 0;
    };
    std::size_t rows = 0;
    for (const auto& p : kPass)
        if (count(w, p[0], p[2]) > 0) rows += count(h, p[1], p[3]);
    return rows;
}

void on_error(png_structp png, png_const_charp msg) {
    auto* s = static_cast<IoState*>(png_get_error_ptr(png));
    std::snprintf(s->error, sizeof s->error, "%s", msg);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<IoState*>(png_get_io_ptr(png));
    if (s->counting && s->rows_left == 0) {
        s->complete = true;
        png_longjmp(png, 1);
    }
    if (n > s->input.size() - s->pos) png_error(png, "the file ends too early");
    std::memcpy(out, s->input.data() + s->pos, n);
    s->pos += n;
}

void write_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto* s = static_cast<IoState*>(png_get_io_ptr(png));
    s->output->insert(s->output->end(), data, data + n);
}

void flush_nothing(png_structp) {}

// A libpng read struct over bytes in memory, destroyed with its owner.
class Reader {
  public:
    Reader(std::span<const std::uint8_t> bytes, const std::string& name) {
        state_.input = bytes;
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, on_error, on_warning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            destroy();
            throw InputError(name, "cannot be read: out of memory");
        }
        png_set_read_fn(png_, &state_, read_bytes);
    }
    ~Reader() { destroy(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    const char* error() const { return state_.error; }

  private:
    void destroy() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    IoState state_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Called after png_read_info: an indexed PNG's PLTE (an error without one).
void take_palette(png_structp png, png_infop info, Palette& palette) {
    png_colorp plte = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &plte, &n) == 0 || n <= 0)
        png_error(png, "indexed PNG without a palette");
    palette.count = n > 256 ? 256 : n;
    for (int i = 0; i < palette.count; ++i)
        palette.colours[static_cast<std::size_t>(i)] = {plte[i].red, plte[i].green, plte[i].blue};
}

// Called after png_read_info: an indexed PNG's tRNS, the alpha of its first
// entries (none without tRNS).
void take_alpha(png_structp png, png_infop info, std::vector<std::uint8_t>& alpha) {
    png_bytep trans = nullptr;
    int n = 0;
    if (!png_get_valid(png, info, PNG_INFO_tRNS) ||
        png_get_tRNS(png, info, &trans, &n, nullptr) == 0 || !trans || n <= 0)
        return;
    alpha.assign(trans, trans + (n > 256 ? 256 : n));
}

// libpng held to what the file may claim: no chunk larger than any PNG the
// tools take needs, few of the chunks it keeps, and the image data inflated
// with the largest window whatever its header says, its Adler-32 not
// judged (as our own reader, so that both give one verdict).
void limit(png_structp png) {
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png, 256);
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
}

bool decode(png_structp png, png_infop info, const SizeRule& rule, Image& img,
            std::vector<png_bytep>& rows) {
    auto* state = static_cast<IoState*>(png_get_io_ptr(png));
    if (setjmp(png_jmpbuf(png))) return state->complete;
    png_set_user_limits(png, rule.max_width, rule.max_height);
    limit(png);
    png_read_info(png, info);
    const int colour_type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    img.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (img.indexed) {
        // Indices stay indices: only packed pixels are spread to a byte each.
        if (depth < 8) png_set_packing(png);
        take_palette(png, info, img.palette);
        take_alpha(png, info, img.alpha);
    } else {
        if (depth == 16) png_set_strip_16(png);
        if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (!(colour_type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, count_row);
    png_read_update_info(png, info);
    img.width = static_cast<int>(png_get_image_width(png, info));
    img.height = static_cast<int>(png_get_image_height(png, info));
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    const std::size_t expected = static_cast<std::size_t>(img.width) * (img.indexed ? 1 : 4);
    if (row_bytes != expected) png_error(png, "unexpected pixel layout after conversion");
    img.pixels.resize(row_bytes * static_cast<std::size_t>(img.height));
    rows.resize(static_cast<std::size_t>(img.height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = img.pixels.data() + y * row_bytes;
    // The rows, and no more: once the last is made, libpng's next read (to
    // inflate what the image data holds after them) ends the reading, so
    // that a stream that would inflate to gigabytes costs no more than the
    // picture. The chunks after the image data were judged by
    // check_png_chunks.
    state->rows_left = rows_made(png_get_image_width(png, info), png_get_image_height(png, info),
                                 png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
    state->counting = true;
    png_read_image(png, rows.data());
    return true;
}

bool decode_palette(png_structp png, png_infop info, std::optional<Palette>& palette) {
    if (setjmp(png_jmpbuf(png))) return false;
    limit(png);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return true;
    palette.emplace();
    take_palette(png, info, *palette);
    return true;
}

bool encode(png_structp png, png_infop info, int width, int height,
            std::span<const std::uint8_t> indices, const Palette& palette, bool transparent_zero,
            std::vector<png_color>& plte, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    plte.resize(static_cast<std::size_t>(palette.count));
    for (std::size_t i = 0; i < plte.size(); ++i)
        plte[i] = {palette.colours[i].r, palette.colours[i].g, palette.colours[i].b};
    png_set_PLTE(png, info, plte.data(), palette.count);
    png_byte alpha0 = 0;
    if (transparent_zero) png_set_tRNS(png, info, &alpha0, 1, nullptr);
    rows.resize(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(indices.data() + y * static_cast<std::size_t>(width));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool is_png(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

Image read_png(std::span<const std::uint8_t> bytes, const std::string& name, const SizeRule& rule) {
    if (!is_png(bytes)) throw InputError(name, "is not a PNG file");
    // The chunks judged by the one rule of both readers, before libpng reads
    // any of them; the size among them, from the header, before room is
    // made for a single pixel (a file of a few bytes may claim a picture of
    // gigabytes).
    check_png_chunks(bytes, name, &rule);
    Reader reader(bytes, name);
    Image img;
    std::vector<png_bytep> rows;
    if (!decode(reader.png(), reader.info(), rule, img, rows))
        throw InputError(name, std::string("is not a readable PNG: ") + reader.error());
    return img;
}

std::optional<Palette> read_png_palette(std::span<const std::uint8_t> bytes,
                                        const std::string& name) {
    if (!is_png(bytes)) throw InputError(name, "is not a PNG file");
    check_png_chunks(bytes, name, nullptr, true);
    Reader reader(bytes, name);
    std::optional<Palette> palette;
    if (!decode_palette(reader.png(), reader.info(), palette))
        throw InputError(name, std::string("is not a readable PNG: ") + reader.error());
    return palette;
}

std::vector<std::uint8_t> write_indexed_png(int width, int height,
                                            std::span<const std::uint8_t> indices,
                                            const Palette& palette, bool transparent_zero) {
    std::vector<std::uint8_t> out;
    IoState state;
    state.output = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!png) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> plte;
    std::vector<png_bytep> rows;
    bool ok = info != nullptr;
    if (ok) {
        png_set_write_fn(png, &state, write_bytes, flush_nothing);
        ok = encode(png, info, width, height, indices, palette, transparent_zero, plte, rows);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) throw std::runtime_error(std::string("PNG encoding failed: ") + state.error);
    return out;
}

} // namespace tools
