#include "record/png_writer.h"

#include "record/output_file.h"

#include <png.h>

namespace host {

void write_png(const std::filesystem::path& target, const ScreenFrame& frame) {
    OutputFile out(target);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw OutputError("cannot write " + target.string() + ": out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw OutputError("cannot write " + target.string());
    }
    png_init_io(png, out.stream());
    png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {frame.palette[3 * i], frame.palette[3 * i + 1], frame.palette[3 * i + 2]};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < 200; ++y)
        png_write_row(png, const_cast<png_bytep>(frame.pixels.data() + y * 320));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    out.commit();
}

} // namespace host
