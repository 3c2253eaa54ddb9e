// Our own PNG reader (the page's) against libpng (the command's): the same
// picture from every file libpng reads, a refusal where libpng refuses.
#include "errors.h"
#include "png_file.h"
#include "png_reader.h"
#include "tool_fixture.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <chrono>
#include <filesystem>

namespace tooltest {
namespace {

namespace fs = std::filesystem;

// One reader's verdict on one file, held as plain data so that two readers can be compared field
// by field. When `ok` is false the image is still the default one and `error` has the exception's
// text; when it is true `error` is empty.
struct Outcome {
    bool ok = false;
    tools::Image image;
    std::string error;
};

// The callback throws for no size, so in the comparisons a refusal never comes from it.
const tools::SizeRule kAny{16384, 16384, [](long long, long long) {}};

// Turns a throw into data: `ok` is set only after the read has returned, so any std::exception
// leaves it false and the message in `error`.
Outcome with_libpng(const Bytes& b) {
    Outcome o;
    try {
        o.image = tools::read_png(b, "f.png", kAny);
        o.ok = true;
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    return o;
}

Outcome with_ours(const Bytes& b) {
    Outcome o;
    try {
        o.image = tools::decode_png(b, "f.png", kAny);
        o.ok = true;
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    return o;
}

// The verdicts are compared first, then the picture, then the palette read on its own. Error texts
// are not compared, only whether each reader refused. The ASSERTs leave this helper alone, not the
// calling test, so a loop over many files goes on after a failure; `what` is the only thing that
// tells which file it was.
void expect_same(const Bytes& b, const std::string& what) {
    const Outcome lib = with_libpng(b), ours = with_ours(b);
    ASSERT_EQ(ours.ok, lib.ok) << what << ": libpng " << (lib.ok ? "reads it" : lib.error)
                               << "; ours " << (ours.ok ? "reads it" : ours.error);
    // Both refused: there is no picture to compare, and the palette check below is left out too.
    if (!lib.ok) return;
    EXPECT_EQ(ours.image.width, lib.image.width) << what;
    EXPECT_EQ(ours.image.height, lib.image.height) << what;
    EXPECT_EQ(ours.image.indexed, lib.image.indexed) << what;
    EXPECT_EQ(ours.image.pixels, lib.image.pixels) << what;
    if (lib.image.indexed) {
        EXPECT_EQ(ours.image.palette.count, lib.image.palette.count) << what;
        EXPECT_EQ(ours.image.palette.colours, lib.image.palette.colours) << what;
        EXPECT_EQ(ours.image.alpha, lib.image.alpha) << what;
    }
    // The palette alone, as --palette reads it.
    const auto a = tools::read_png_palette(b, "f.png");
    const auto c = tools::decode_png_palette(b, "f.png");
    // For a file without a palette both may give nothing. That has to agree before either value is
    // dereferenced.
    ASSERT_EQ(a.has_value(), c.has_value()) << what;
    if (a) {
        EXPECT_EQ(a->colours, c->colours) << what;
    }
}

// The tools' PNG corpus (the fuzz seeds) and the demo's own art.
std::vector<fs::path> corpus() {
    std::vector<fs::path> out;
    for (const char* dir : {"fuzz/corpus/png", "fuzz/corpus/sheet", "assets", "assets/jump",
                            "assets/ending", "packaging/icons", "docs/screenshots"}) {
        const fs::path d = fs::path(I3_SOURCE_DIR) / dir;
        // The iterator doesn't go into subfolders, which is why assets/jump and assets/ending are
        // listed beside assets. It throws if a folder is missing, so a wrong source folder fails
        // the test.
        for (const auto& e : fs::directory_iterator(d))
            if (e.path().extension() == ".png") out.push_back(e.path());
    }
    // Directory order is unspecified; sorting makes failures come in the same order on every run.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OwnPngReader, ReadsTheCorpusAsLibpngDoes) {
    const std::vector<fs::path> files = corpus();
    // Without this, an empty or nearly empty list would let the loop below pass having compared
    // next to nothing.
    ASSERT_GT(files.size(), 20u);
    for (const fs::path& f : files)
        expect_same(read_bytes(f), f.string());
}

TEST(OwnPngReader, RefusesDamagedFilesWhereLibpngDoes) {
    const Bytes good = read_bytes(fs::path(I3_SOURCE_DIR) / "assets/idle/00-guard.png");
    // The signature is 8 bytes and IHDR ends at byte 33, so the first cuts fall inside the
    // signature, just after it, inside IHDR and just after IHDR. IEND takes the last 12 bytes:
    // size - 13 also takes the last CRC byte of the chunk before it, and size - 1 leaves IEND one
    // byte short.
    for (std::size_t cut :
         {7ul, 8ul, 20ul, 33ul, 60ul, good.size() / 2, good.size() - 13, good.size() - 1})
        expect_same(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)),
                    "cut at " + std::to_string(cut));
    // A byte changed in each chunk: the CRC no longer matches.
    for (std::size_t at : {16ul, 40ul, good.size() / 2, good.size() - 10}) {
        // A fresh copy each time, so that exactly one byte differs from the good file. XOR with a
        // nonzero value is sure to change it.
        Bytes bad = good;
        bad[at] ^= 0x5A;
        expect_same(bad, "byte " + std::to_string(at) + " changed");
    }
}

// libpng's encoding of the rows (no object of its own is made between its
// setjmp and a longjmp back to it).
bool encode_rows(Bytes& out, int colour, int depth, bool interlaced, bool trns, int w, int h,
                 png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_color plte[256];
    // setjmp gives 0 on the first pass; an error inside libpng jumps back here with a nonzero
    // value. `png` and `info` are set before this point and not changed after it until they are
    // destroyed, so they still hold good values here. `out` may then hold the start of a file, and
    // the caller must drop it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // libpng hands `&out` back through png_get_io_ptr, so the callback's cast must name the same
    // type. Each call appends, so the pieces land in file order.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colour,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // An indexed PNG needs its palette before png_write_info writes the header chunks. With 1 <<
    // depth entries every index the rows can hold has a colour: 2 at depth 1, 256 at depth 8. The
    // casts wrap, so entry 7 has red 259 - 256 = 3.
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << depth); ++i)
            plte[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i),
                       static_cast<png_byte>(i * 5)};
        png_set_PLTE(png, info, plte, 1 << depth);
    }
    png_color_16 t{};
    t.gray = 1;
    t.red = 2;
    t.green = 3;
    t.blue = 4;
    // PNG allows no tRNS beside a full alpha channel, so for those two colour types `trns` changes
    // nothing.
    if (trns && (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB))
        png_set_tRNS(png, info, nullptr, 0, &t);
    // An indexed picture's entry 1 transparent and entry 2 half so.
    static const png_byte alpha[] = {255, 0, 128};
    // tRNS may not have more entries than the palette. At depth 1 the palette has two, so the
    // half-transparent third is left off; palette entries past the list are opaque.
    if (trns && colour == PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS(png, info, alpha, depth == 1 ? 2 : 3, nullptr);
    png_write_info(png, info);
    // Takes whole rows even for an interlaced picture: libpng splits them into the Adam7 passes
    // itself.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A PNG written by libpng: every colour type and bit depth, plain and
// interlaced, with tRNS where it means something; samples from a pattern.
Bytes write_png(int colour, int depth, bool interlaced, bool trns, int w, int h) {
    // Given its full size here and never resized, so the row pointers collected in `ptrs` stay
    // valid until encode_rows has used them.
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h));
    std::vector<png_bytep> ptrs;
    const int channels = colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_PALETTE ? 1
                         : colour == PNG_COLOR_TYPE_GRAY_ALPHA                             ? 2
                         : colour == PNG_COLOR_TYPE_RGB                                    ? 3
                                                                                           : 4;
    const int bits = channels * depth;
    const unsigned max = (1u << depth) - 1;
    for (int y = 0; y < h; ++y) {
        auto& row = rows[static_cast<std::size_t>(y)];
        // Rounded up to whole bytes: 13 grey pixels of 1 bit take (13 + 7) / 8 = 2. The zero fill
        // matters because samples below are ORed in, and it leaves the spare bits at the row's end
        // at 0.
        row.assign(static_cast<std::size_t>((w * bits + 7) / 8), 0);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v =
                    static_cast<unsigned>(x * 7 + y * 13 + c * 5 + x * y) % (max + 1);
                // The sample's place in bits from the row's start. Samples of less than a byte are
                // packed from the high bits down: at depth 2 in a grey picture, x = 2, y = 1 gives
                // v = 29 % 4 = 1 at bit 4, so it is shifted by 8 - 2 - 4 = 2 and sets 0x04 in byte
                // 0.
                const std::size_t bit = static_cast<std::size_t>((x * channels + c) * depth);
                if (depth == 16) {
                    // 16-bit samples are stored high byte first, as PNG has them.
                    row[bit / 8] = static_cast<png_byte>(v >> 8);
                    row[bit / 8 + 1] = static_cast<png_byte>(v);
                } else {
                    row[bit / 8] |=
                        static_cast<png_byte>(v << (8 - depth - static_cast<int>(bit % 8)));
                }
            }
        ptrs.push_back(row.data());
    }
    Bytes out;
    if (!encode_rows(out, colour, depth, interlaced, trns, w, h, ptrs.data())) {
        // ASSERT can't be used in a function that returns a value. The failure has to be recorded
        // here, as both readers refusing the empty result would count as agreement in expect_same.
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    return out;
}

TEST(OwnPngReader, ReadsEveryColourTypeDepthAndInterlaceAsLibpngDoes) {
    struct Kind {
        int colour;
        std::vector<int> depths;
    };
    // The bit depths PNG allows for each colour type. That is 15 pairs, each plain and interlaced,
    // with and without tRNS, in 7 sizes: 420 files. The small sizes leave some Adam7 passes
    // without a pixel, and odd widths end rows inside a byte at low depths.
    const Kind kinds[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                          {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
                          {PNG_COLOR_TYPE_RGB, {8, 16}},
                          {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                          {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}}};
    for (const Kind& k : kinds)
        for (const int depth : k.depths)
            for (const bool interlaced : {false, true})
                for (const bool trns : {false, true})
                    for (const auto& [w, h] :
                         {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{2, 3},
                          std::pair{5, 5}, std::pair{13, 7}, std::pair{33, 20}}) {
                        const Bytes b = write_png(k.colour, depth, interlaced, trns, w, h);
                        expect_same(b, "colour type " + std::to_string(k.colour) + ", depth " +
                                           std::to_string(depth) + (interlaced ? ", Adam7" : "") +
                                           (trns ? ", tRNS" : "") + ", " + std::to_string(w) +
                                           " x " + std::to_string(h));
                    }
}

TEST(OwnPngReader, JudgesTheSizeFromTheHeaderFirst) {
    const Bytes claim = png_claiming(100000, 100000, false);
    // The callback throws for the claimed width, and that very exception must come out of
    // decode_png with its text unchanged.
    const tools::SizeRule small{255, 255, [](long long w, long long) {
                                    if (w > 255) throw tools::InputError("f.png", "too wide");
                                }};
    try {
        tools::decode_png(claim, "f.png", small);
        FAIL() << "read";
    } catch (const tools::InputError& e) {
        EXPECT_STREQ(e.what(), "f.png: too wide");
    }
}

TEST(OwnInflate, RefusesMoreThanItMayMakeAndDamagedStreams) {
    // A stored block of 5 bytes, then its Adler-32.
    const Bytes stream{0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 'h',
                       'e',  'l',  'l',  'o',  0x06, 0x2C, 0x02, 0x15};
    std::string why;
    // A limit of 5 is just enough for "hello"; the limit of 4 below is one byte short and must
    // fail.
    const auto out = tools::inflate_zlib(stream, 5, why);
    ASSERT_TRUE(out) << why;
    EXPECT_EQ(*out, Bytes({'h', 'e', 'l', 'l', 'o'}));
    EXPECT_FALSE(tools::inflate_zlib(stream, 4, why));
    Bytes wrong = stream;
    // Only the checksum is damaged, the five bytes still inflate, so the refusal must come from
    // comparing the check.
    wrong.back() ^= 1;
    EXPECT_FALSE(tools::inflate_zlib(wrong, 5, why));
    EXPECT_EQ(why, "the data's check (Adler-32) is wrong");
    // Nine bytes are the 2 of the zlib header, the 5 of the block's header and "he", out of five
    // promised bytes.
    EXPECT_FALSE(tools::inflate_zlib(Bytes(stream.begin(), stream.begin() + 9), 5, why));
}

// A PNG of chunks as given: the signature, then each (type, data) with its
// length and CRC.
Bytes png_of(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    // The chunks are written in the order given and nothing is checked, so a caller can repeat,
    // misplace or leave out any of them.
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    for (const auto& [type, data] : chunks) {
        be32(static_cast<std::uint32_t>(data.size()));
        // The CRC covers the type and the data but not the length, so its start is marked after
        // the length is written.
        const std::size_t at = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        const auto crc = ::crc32(0, out.data() + at, static_cast<uInt>(out.size() - at));
        be32(static_cast<std::uint32_t>(crc));
    }
    return out;
}

// The 13 bytes of IHDR, numbers high byte first. Depth is fixed at 8 and the picture is not
// interlaced; the tests use colour type 2 (RGB) and 3 (indexed).
Bytes ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t colour) {
    Bytes d{static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 8),  static_cast<std::uint8_t>(w),
            static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
            static_cast<std::uint8_t>(h >> 8),  static_cast<std::uint8_t>(h),
            8, colour, 0, 0, 0};
    return d;
}

// Rows of a w x h picture of `bpp` bytes a pixel (filter byte 0), and
// `extra` rows more.
Bytes raw_rows(int w, int h, int bpp, int extra = 0) {
    // Each row is one filter byte and w * bpp samples: 16 x 8 at 3 bytes gives 8 * 49 = 392 bytes.
    Bytes r;
    for (int y = 0; y < h + extra; ++y) {
        r.push_back(0);
        for (int x = 0; x < w * bpp; ++x)
            r.push_back(static_cast<std::uint8_t>(x * 7 + y));
    }
    return r;
}

Bytes zlib_of(const Bytes& raw) {
    // `n` goes into compress as the room available, the worst case for this length, and comes out
    // as the bytes written; the buffer is then cut to that.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(n);
    compress(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(n);
    return out;
}

// One verdict: the cases where readers once disagreed, judged as libpng,
// Pillow and pngcheck judge them (more image data than the picture: all
// three read it; image data split by another chunk: all three refuse; two
// PLTE chunks: libpng and pngcheck refuse).
TEST(OwnPngReader, GivesLibpngsVerdictOnTheCasesOnce) {
    const Bytes rgb = ihdr(16, 8, 2);
    const Bytes data = zlib_of(raw_rows(16, 8, 3));
    // One zlib stream cut in the middle, so neither half can be inflated alone and a reader must
    // join them.
    const Bytes half1(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2));
    const Bytes half2(data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2), data.end());
    const Bytes pal{0, 0, 0, 255, 0, 0, 0, 255, 0};
    Bytes indices;
    for (int y = 0; y < 8; ++y) {
        indices.push_back(0);
        // Indices stay in 0 to 2, inside the three colours of `pal`, so those files are wrong only
        // in their PLTE chunks.
        for (int x = 0; x < 16; ++x)
            indices.push_back(static_cast<std::uint8_t>((x + y) % 3));
    }
    const Bytes text{'k', 0, 'v'};
    struct Case {
        const char* what;
        Bytes file;
        bool read;
    };
    const Case cases[] = {
        {"one row more image data",
         png_of({{"IHDR", rgb}, {"IDAT", zlib_of(raw_rows(16, 8, 3, 1))}, {"IEND", {}}}), true},
        {"image data in two IDAT chunks",
         png_of({{"IHDR", rgb}, {"IDAT", half1}, {"IDAT", half2}, {"IEND", {}}}), true},
        {"image data split by another chunk",
         png_of({{"IHDR", rgb}, {"IDAT", half1}, {"tEXt", text}, {"IDAT", half2}, {"IEND", {}}}),
         false},
        {"two PLTE chunks",
         png_of({{"IHDR", ihdr(16, 8, 3)}, {"PLTE", pal}, {"PLTE", pal},
                 {"IDAT", zlib_of(indices)}, {"IEND", {}}}),
         false},
        {"a PLTE after the image data",
         png_of({{"IHDR", ihdr(16, 8, 3)}, {"PLTE", pal}, {"IDAT", zlib_of(indices)},
                 {"PLTE", pal}, {"IEND", {}}}),
         false},
        {"no IEND", png_of({{"IHDR", rgb}, {"IDAT", data}}), false},
    };
    for (const Case& c : cases) {
        // libpng is held to the written verdict and our reader to libpng, so a libpng that judged
        // otherwise would show up here as well.
        EXPECT_EQ(with_libpng(c.file).ok, c.read) << c.what << ": " << with_libpng(c.file).error;
        expect_same(c.file, c.what);
    }
}

// A file that claims a chunk of 2^31-1 bytes is refused from its length,
// before anything is made for it (libpng once allocated and zeroed 2 GiB).
TEST(OwnPngReader, AChunkLongerThanTheFileIsRefusedAtOnce) {
    Bytes f = png_of({{"IHDR", ihdr(16, 8, 2)}});
    // Written by hand because png_of always gives the true length. IHDR ends at byte 33 and this
    // chunk's data starts at 41, so the 141-byte file holds 100 of the bytes claimed.
    for (int b : {0x7F, 0xFF, 0xFF, 0xFF, int{'t'}, int{'E'}, int{'X'}, int{'t'}, int{'k'}, 0})
        f.push_back(static_cast<std::uint8_t>(b));
    f.resize(141, 'x');
    // Here the wording must match too, which expect_same doesn't look at.
    for (const Outcome& o : {with_libpng(f), with_ours(f)})
        EXPECT_EQ(o.error, "f.png: is not a readable PNG: the file ends too early");
}

// Image data that would inflate to 4 GiB for a 16 x 8 picture (a zlib bomb
// of about 4 MB, in IDAT chunks of 64 KiB) is read only as far as the
// picture: both readers take the picture, without inflating the rest.
TEST(OwnPngReader, AZlibBombIsInflatedNoFurtherThanThePicture) {
    const Bytes rows = raw_rows(16, 8, 3);
    z_stream z{};
    // Window bits of -15 give raw deflate with no zlib header or checksum. The test adds both
    // itself, which lets it repeat one compressed block thousands of times.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const auto squeeze = [&](const Bytes& in, int flush) {
        Bytes out(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const Bytes zeros(1u << 20, 0);
    // The real rows come first, so a reader has the whole picture before the zeros begin. The full
    // flush ends on a byte boundary and forgets earlier data, so the pieces can be joined byte by
    // byte.
    const Bytes head = squeeze(rows, Z_FULL_FLUSH);
    // After a full flush, the same input compresses to the same bytes.
    const Bytes block = squeeze(zeros, Z_FULL_FLUSH);
    // No input, only the end of the deflate stream; it has to be made before deflateEnd.
    const Bytes tail = squeeze({}, Z_FINISH);
    deflateEnd(&z);
    uLong check = adler32(adler32(0, nullptr, 0), rows.data(), static_cast<uInt>(rows.size()));
    const uLong zero_check = adler32(adler32(0, nullptr, 0), zeros.data(),
                                     static_cast<uInt>(zeros.size()));
    Bytes stream{0x78, 0xDA};
    stream.insert(stream.end(), head.begin(), head.end());
    for (int i = 0; i < 4096; ++i) {
        stream.insert(stream.end(), block.begin(), block.end());
        // Works out the checksum of the joined data from the two checksums and the length, without
        // going through 4096 MiB of zeros.
        check = adler32_combine(check, zero_check, static_cast<z_off_t>(zeros.size()));
    }
    stream.insert(stream.end(), tail.begin(), tail.end());
    for (int s = 24; s >= 0; s -= 8)
        stream.push_back(static_cast<std::uint8_t>(check >> s));
    std::vector<std::pair<std::string, Bytes>> chunks{{"IHDR", ihdr(16, 8, 2)}};
    for (std::size_t at = 0; at < stream.size(); at += 65536) {
        const auto from = stream.begin() + static_cast<std::ptrdiff_t>(at);
        const std::size_t end = std::min(stream.size(), at + 65536);
        const auto to = stream.begin() + static_cast<std::ptrdiff_t>(end);
        chunks.push_back({"IDAT", Bytes(from, to)});
    }
    chunks.push_back({"IEND", {}});
    const Bytes bomb = png_of(chunks);
    // Makes sure that the file is as big as meant, so the time limit below tests something.
    ASSERT_GT(bomb.size(), 3u << 20);
    const auto started = std::chrono::steady_clock::now();
    expect_same(bomb, "a zlib bomb");
    // expect_same would also be content if both readers refused; this demands that the picture is
    // read.
    EXPECT_TRUE(with_libpng(bomb).ok);
    // Generous: inflating the 4 GiB takes libpng about 10 s, and more under
    // the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
        << "the image data was inflated past the picture";
}

} // namespace
} // namespace tooltest
