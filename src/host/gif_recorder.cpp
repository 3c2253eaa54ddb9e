/*
 * Turns a run's presented frames into an animated GIF through giflib. A GIF image carries its own
 * delay, which is known only when the next frame arrives, so add() holds one frame back and passes
 * the one before it to emit(). emit() works out the delay and the changed rectangle, and
 * put_image() encodes them. finish() must come last: it writes the held frame, closes the encoder
 * and only then commits the output file.
 */
#include "host/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {

namespace {

// giflib's output callback; UserData is the stream given to EGifOpen. The count goes back as it
// is, so a short write tells giflib that the output failed.
int write_to_file(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* f = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(n), f));
}

// Owns one giflib colour map. giflib makes its own copy when a map is written, so this one can go
// at the end of the scope; copying is deleted because two owners would free the same map.
struct ColorMap {
    ColorMapObject* map;
    explicit ColorMap(const std::array<std::uint8_t, 768>& rgb) : map(GifMakeMapObject(256, nullptr)) {
        if (!map) throw OutputError("out of memory for a GIF colour map");
        for (int i = 0; i < 256; ++i)
            map->Colors[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    }
    ~ColorMap() { GifFreeMapObject(map); }
    ColorMap(const ColorMap&) = delete;
    ColorMap& operator=(const ColorMap&) = delete;
};

} // namespace

GifRecorder::GifRecorder(std::filesystem::path target) : out_(std::move(target)) {}

GifRecorder::~GifRecorder() {
    // gif_ is still set only when finish() did not get as far as closing it, for instance after a
    // write error. The stream is still open here, since out_ is destroyed after this body.
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

void GifRecorder::add(const ScreenFrame& frame) {
    // The held frame ends where the new one begins, so it has to be written before it is
    // overwritten.
    if (pending_) emit(*pending_, frame.cycle);
    if (!pending_) pending_ = std::make_unique<ScreenFrame>();
    *pending_ = frame;
}

void GifRecorder::emit(const ScreenFrame& frame, pc::Cycles until) {
    const std::string name = out_.target().string();
    if (!started_) {
        int error = 0;
        gif_ = EGifOpen(out_.stream(), write_to_file, &error);
        if (!gif_) throw OutputError("cannot write " + name + ": " + GifErrorString(error));
        // Extension blocks belong to GIF89a, and the version must be chosen before the screen
        // descriptor writes the file header.
        EGifSetGifVersion(gif_, true);
        global_palette_ = frame.palette;
        const ColorMap global(global_palette_);
        if (EGifPutScreenDesc(gif_, 320, 200, 8, 0, global.map) == GIF_ERROR)
            throw OutputError("cannot write " + name);
        // Loop forever.
        const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof netscape, netscape) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            throw OutputError("cannot write " + name);
        // Time counts from the first frame, not from cycle 0, so the wait before the first present
        // is not in the GIF.
        start_cs_ = emitted_cs_ = centiseconds(frame.cycle);
        started_ = true;
    }

    // The delay, raised to 2 hundredths and paid back by the images after.
    const std::uint64_t target = centiseconds(until);
    // With 100 emitted and a target of 101, the delay is 2 and emitted becomes 102; a next target
    // of 105 then gets 3 instead of 4.
    std::uint64_t delay = target > emitted_cs_ + 2 ? target - emitted_cs_ : 2;
    emitted_cs_ += delay;

    // A GIF delay holds at most 65535 hundredths (about 11 minutes): a
    // longer image is followed by unchanged one-pixel images that carry the
    // rest, so that the total stays true.
    auto take = [&delay] {
        std::uint64_t d = delay;
        // The rest must not fall below 2 either: 65536 is split into 65533 and 3, while 65537
        // gives 65535 and 2.
        if (d > kMaxDelay) d = delay - kMaxDelay >= 2 ? kMaxDelay : kMaxDelay - 2;
        delay -= d;
        return static_cast<int>(d);
    };

    // The rectangle that differs from what the viewer shows; the whole
    // screen for the first image or after a palette change.
    int x0 = 0, y0 = 0, x1 = 319, y1 = 199;
    const bool palette_changed = shown_ && shown_->palette != frame.palette;
    if (shown_ && !palette_changed) {
        // Starts as an inside-out rectangle that any differing pixel tightens; x1 stays -1 when no
        // pixel differs.
        x0 = 320, y0 = 200, x1 = -1, y1 = -1;
        for (int y = 0; y < 200; ++y) {
            const std::uint8_t* a = frame.pixels.data() + y * 320;
            const std::uint8_t* b = shown_->pixels.data() + y * 320;
            if (std::memcmp(a, b, 320) == 0) continue;
            y0 = std::min(y0, y);
            y1 = y;
            for (int x = 0; x < 320; ++x)
                if (a[x] != b[x]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
        }
        if (x1 < 0) x0 = y0 = x1 = y1 = 0; // nothing changed: one pixel
    }
    put_image(frame, take(), x0, y0, x1, y1);
    while (delay > 0) put_image(frame, take(), 0, 0, 0, 0);
    // Updated last, because the comparison above needs the previous picture.
    if (!shown_) shown_ = std::make_unique<ScreenFrame>();
    *shown_ = frame;
}

void GifRecorder::put_image(const ScreenFrame& frame, int delay, int x0, int y0, int x1, int y1) {
    const std::string name = out_.target().string();
    auto failed = [&] { return OutputError("cannot write " + name + ": " + GifErrorString(gif_->Error)); };
    GraphicsControlBlock gcb{};
    // Each image stays on screen under the next one; the partial rectangles rely on that.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR) throw failed();

    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::optional<ColorMap> local;
    // Compared with the first frame's palette, not the previous one, so a return to the first
    // palette needs no local map.
    if (frame.palette != global_palette_) local.emplace(frame.palette);
    if (EGifPutImageDesc(gif_, x0, y0, w, h, false, local ? local->map : nullptr) == GIF_ERROR)
        throw failed();
    std::vector<GifPixelType> row(static_cast<std::size_t>(w));
    for (int y = y0; y <= y1; ++y) {
        std::memcpy(row.data(), frame.pixels.data() + y * 320 + x0, static_cast<std::size_t>(w));
        if (EGifPutLine(gif_, row.data(), w) == GIF_ERROR) throw failed();
    }
}

bool GifRecorder::finish(pc::Cycles end_cycle) {
    if (!pending_) {
        out_.discard();
        return false;
    }
    emit(*pending_, std::max(end_cycle, pending_->cycle));
    pending_.reset();
    int error = 0;
    const int rc = EGifCloseFile(gif_, &error);
    // Cleared before the result is checked, so that the destructor does not close the encoder
    // again when this throws.
    gif_ = nullptr;
    if (rc == GIF_ERROR) throw OutputError("cannot write " + out_.target().string());
    out_.commit();
    return true;
}

} // namespace host
