/*
 * Turns an indexed 320 by 200 frame and its 256 colours into a PNG by way of libpng. The capture
 * output checks its target when it is made, keeps the newest frame at each present and writes just
 * that one at the end. libpng reports errors by a long jump, which write_png turns back into an
 * OutputError.
 */
#include "record/png_writer.h"

#include "record/output_file.h"

#include <png.h>

#include <cstring>

namespace record {

namespace {

// libpng's failures come back here instead of onto standard error: the
// caller says them in its own one line.
void keep_error(png_structp png, png_const_charp message) {
    // The error pointer is the string given to png_create_write_struct, and the first message
    // stays. libpng requires that an error handler never return, hence the jump.
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    if (why && why->empty()) *why = message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

} // namespace

void write_png(const std::filesystem::path& target, const ScreenFrame& frame) {
    OutputFile out(target);
    std::string why;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, keep_error, ignore_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw OutputError("cannot write " + target.string() + ": out of memory");
    }
    // Reached a second time, with a nonzero value, when a libpng call below fails. The throw then
    // skips commit, so an incomplete picture is not put in place.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // A failed write (a full disk) says why; anything else is libpng's.
        throw OutputError(target.string(),
                          out.write_error() ? std::strerror(out.write_error()) : "libpng: " + why);
    }
    png_init_io(png, out.stream());
    png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    // The palette is flat RGB triples: colour 255 takes bytes 765 to 767.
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

namespace {

class ScreenshotOutput final : public CaptureOutput {
  public:
    explicit ScreenshotOutput(const std::filesystem::path& target) : target_(target) {
        OutputFile::check(target_);
    }
    void present(const Presented& p) override { last_ = p.frame(); }
    std::optional<std::string> finish(const CaptureEnd&) override {
        // A run may end before its first present; the target is then not opened at all.
        if (!last_) return "no frame was presented; no PNG written";
        write_png(target_, *last_);
        return std::nullopt;
    }

  private:
    std::filesystem::path target_;
    std::optional<ScreenFrame> last_;
};

} // namespace

std::unique_ptr<CaptureOutput> screenshot_output(const std::filesystem::path& target) {
    return std::make_unique<ScreenshotOutput>(target);
}

} // namespace record
