/*
 * Encodes a sequence of indexed pictures into a GIF held in memory. The constructor opens the
 * encoder and writes the screen and palette, add_frame appends one image per call, and finish
 * closes the stream and hands over the bytes, after which the writer is spent. giflib sends its
 * output through write_bytes into the buffer in State, which also keeps the last frame for
 * comparison.
 */
#include "gif_file.h"

#include <gif_lib.h>

#include <algorithm>

#include <cmath>
#include <stdexcept>
#include <string>

namespace tools {

struct GifWriter::State {
    int width, height;
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> previous;
    GifFileType* gif = nullptr;
};

namespace {

int write_bytes(GifFileType* gif, const GifByteType* data, int n) {
    auto* s = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    s->insert(s->end(), data, data + n);
    return n;
}

[[noreturn]] void gif_failed(int code) {
    throw std::runtime_error(std::string("GIF encoding failed: ") + GifErrorString(code));
}

} // namespace

GifWriter::GifWriter(int width, int height, const Palette& palette)
    : state_(std::make_unique<State>()) {
    state_->width = width;
    state_->height = height;
    int error = 0;
    // giflib keeps the address of out as UserData for as long as the encoder is open; State sits
    // on the heap, so that address stays put.
    state_->gif = EGifOpen(&state_->out, write_bytes, &error);
    if (!state_->gif) gif_failed(error);
    // Must come before the screen descriptor, which writes the file's signature: the graphics
    // control extensions of add_frame belong to GIF89a.
    EGifSetGifVersion(state_->gif, true);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) throw std::bad_alloc();
    for (int i = 0; i < 256; ++i) {
        const Rgb c = palette.colours[static_cast<std::size_t>(i)];
        map->Colors[i] = {c.r, c.g, c.b};
    }
    const int rc = EGifPutScreenDesc(state_->gif, width, height, 8, 0, map);
    GifFreeMapObject(map);
    if (rc != GIF_OK) gif_failed(state_->gif->Error);
}

GifWriter::~GifWriter() {
    if (state_->gif) EGifCloseFile(state_->gif, nullptr);
}

void GifWriter::add_frame(std::span<const std::uint8_t> pixels, int delay_cs) {
    State& s = *state_;
    const int w = s.width, h = s.height;
    // The rectangle that changed (the whole picture the first time).
    int x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
    if (!s.previous.empty()) {
        // The edges start inside out, so the first changed pixel sets all four. Changes at (10, 5)
        // and (12, 9) give x 10-12 and y 5-9, a 3 x 5 image; x1 still at -1 means no pixel
        // differed.
        x0 = w;
        y0 = h;
        x1 = -1;
        y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * w + x);
                if (pixels[i] == s.previous[i]) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        if (x1 < 0) x0 = y0 = x1 = y1 = 0; // nothing changed: one pixel carries the delay
    }
    GraphicsControlBlock gcb{};
    // The old picture has to stay on screen, because the next image covers only what changed.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay_cs;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) != GIF_OK)
        gif_failed(s.gif->Error);
    if (EGifPutImageDesc(s.gif, x0, y0, x1 - x0 + 1, y1 - y0 + 1, false, nullptr) != GIF_OK)
        gif_failed(s.gif->Error);
    std::vector<GifPixelType> line(static_cast<std::size_t>(x1 - x0 + 1));
    for (int y = y0; y <= y1; ++y) {
        const std::size_t at = static_cast<std::size_t>(y * w + x0);
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(at), line.size(), line.begin());
        if (EGifPutLine(s.gif, line.data(), static_cast<int>(line.size())) != GIF_OK)
            gif_failed(s.gif->Error);
    }
    s.previous.assign(pixels.begin(), pixels.end());
}

std::vector<std::uint8_t> GifWriter::finish() {
    int error = 0;
    GifFileType* gif = state_->gif;
    // Cleared before closing so that the destructor does not close it a second time, even when
    // gif_failed throws.
    state_->gif = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK) gif_failed(error);
    return std::move(state_->out);
}

int tick_delay_cs(long long k) {
    // The BIOS tick: 1193182 / 65536 Hz.
    const double cs_per_tick = 100.0 * 65536.0 / 1193182.0;
    // One tick is about 5.4925 hundredths. Rounding the running totals to 0, 5, 11, 16, 22 and
    // taking differences gives delays of 5, 6, 5, 6.
    return static_cast<int>(std::llround(static_cast<double>(k + 1) * cs_per_tick) -
                            std::llround(static_cast<double>(k) * cs_per_tick));
}

} // namespace tools
