#include "record/gif_recorder.h"

#include "record/gif_lzw.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

constexpr std::uint8_t kDisposeDoNot = 1; // the next image is drawn over this one

} // namespace

void GifFileSink::write(const std::uint8_t* data, std::size_t n) {
    if (std::fwrite(data, 1, n, out_.stream()) != n) {
        // The failed write's own reason, kept by the output (errno may be
        // a retried call's since).
        const int e = out_.write_error() ? out_.write_error() : errno ? errno : EIO;
        throw OutputError(out_.target().string(),
                          e == ECANCELED ? abandoned_reason() : std::strerror(e));
    }
}

GifRecorder::GifRecorder(std::filesystem::path target)
    : own_sink_(std::make_unique<GifFileSink>(std::move(target))), sink_(*own_sink_) {}

GifRecorder::GifRecorder(GifSink& sink) : sink_(sink) {}

GifRecorder::~GifRecorder() = default;

void GifRecorder::add(const ScreenFrame& frame) {
    if (pending_) emit(*pending_, frame.cycle);
    if (!pending_) pending_ = std::make_unique<ScreenFrame>();
    *pending_ = frame;
}

void GifRecorder::write(const std::vector<std::uint8_t>& bytes) {
    sink_.write(bytes.data(), bytes.size());
}

void GifRecorder::emit(const ScreenFrame& frame, pc::Cycles until) {
    if (!started_) {
        global_palette_ = frame.palette;
        start_cs_ = emitted_cs_ = centiseconds(frame.cycle);
        started_ = true;
    }

    // The delay, raised to 2 hundredths and paid back by the images after.
    const std::uint64_t target = centiseconds(until);
    std::uint64_t delay = target > emitted_cs_ + 2 ? target - emitted_cs_ : 2;
    emitted_cs_ += delay;

    // A GIF delay holds at most 65535 hundredths (about 11 minutes): a
    // longer image is followed by unchanged one-pixel images that carry the
    // rest, so that the total stays true.
    auto take = [&delay] {
        std::uint64_t d = delay;
        if (d > kMaxDelay) d = delay - kMaxDelay >= 2 ? kMaxDelay : kMaxDelay - 2;
        delay -= d;
        return static_cast<int>(d);
    };

    // The rectangle that differs from what the viewer shows; the whole
    // screen for the first image or after a palette change.
    int x0 = 0, y0 = 0, x1 = 319, y1 = 199;
    const bool palette_changed = shown_ && shown_->palette != frame.palette;
    if (shown_ && !palette_changed) {
        x0 = 320, y0 = 200, x1 = -1, y1 = -1;
        for (int y = 0; y < 200; ++y) {
            const std::uint8_t* a = frame.pixels.data() + y * 320;
            const std::uint8_t* b = shown_->pixels.data() + y * 320;
            if (std::memcmp(a, b, 320) == 0) continue;
            y0 = std::min(y0, y);
            y1 = y;
            int left = 0, right = 319;
            while (a[left] == b[left])
                ++left;
            while (a[right] == b[right])
                --right;
            x0 = std::min(x0, left);
            x1 = std::max(x1, right);
        }
        if (x1 < 0) x0 = y0 = x1 = y1 = 0; // nothing changed: one pixel
    }
    // Against the picture shown, unless the palette changed (then every
    // pixel is given as it is).
    const ScreenFrame* under = palette_changed ? nullptr : shown_.get();
    queue(image(frame, under, take(), x0, y0, x1, y1));
    while (delay > 0)
        queue(image(frame, under, take(), 0, 0, 0, 0));
    if (!shown_) shown_ = std::make_unique<ScreenFrame>();
    *shown_ = frame;
}

GifRecorder::Image GifRecorder::image(const ScreenFrame& frame, const ScreenFrame* under, int delay,
                                      int x0, int y0, int x1, int y1) const {
    Image im;
    im.x = x0, im.y = y0, im.w = x1 - x0 + 1, im.h = y1 - y0 + 1;
    im.delay = delay;
    im.palette = frame.palette;
    const auto n = static_cast<std::size_t>(im.w) * static_cast<std::size_t>(im.h);
    im.pixels.resize(n);
    im.unchanged.assign(n, 0);
    for (int y = y0; y <= y1; ++y) {
        const std::size_t row = static_cast<std::size_t>((y - y0) * im.w);
        const std::uint8_t* now = frame.pixels.data() + y * 320 + x0;
        std::memcpy(&im.pixels[row], now, static_cast<std::size_t>(im.w));
        if (under) {
            const std::uint8_t* was = under->pixels.data() + y * 320 + x0;
            for (int x = 0; x < im.w; ++x)
                im.unchanged[row + static_cast<std::size_t>(x)] = now[x] == was[x];
        }
    }
    return im;
}

void GifRecorder::queue(Image&& im) {
    if (ordered_) {
        write_image(im);
        return;
    }
    early_bytes_ += 2 * im.pixels.size() + sizeof im;
    early_.push_back(std::move(im));
    if (early_.size() >= kEarlyImages || early_bytes_ >= kEarlyBytes) order_colours();
}

// An image's codes start one bit wider than its largest index needs, so
// the colours that the images after the first draw get the lowest indices:
// the file's table lists the colours by how many of the early images draw
// them (in pixels that changed), then the others by how much of the first
// image they cover. The early images are written then, through this order.
void GifRecorder::order_colours() {
    std::array<std::uint64_t, 256> drawn_in{}, first{};
    for (std::uint8_t p : early_.front().pixels)
        ++first[p];
    for (std::size_t k = 1; k < early_.size(); ++k) {
        const Image& im = early_[k];
        std::array<bool, 256> in{};
        for (std::size_t i = 0; i < im.pixels.size(); ++i)
            if (!im.unchanged[i]) in[im.pixels[i]] = true;
        for (std::size_t c = 0; c < 256; ++c)
            drawn_in[c] += in[c];
    }
    std::array<std::uint8_t, 256> by_rank;
    for (std::size_t i = 0; i < 256; ++i)
        by_rank[i] = static_cast<std::uint8_t>(i);
    std::stable_sort(by_rank.begin(), by_rank.end(), [&](std::uint8_t a, std::uint8_t b) {
        return drawn_in[a] != drawn_in[b] ? drawn_in[a] > drawn_in[b] : first[a] > first[b];
    });
    for (std::size_t r = 0; r < 256; ++r)
        order_[by_rank[r]] = static_cast<std::uint8_t>(r);
    ordered_ = true;

    // GIF 89a, 320 x 200, a global table of 256 colours (8 bits of colour
    // resolution), background index 0, square pixels; loop forever.
    std::vector<std::uint8_t> head = {'G', 'I', 'F', '8', '9', 'a'};
    put16(head, 320);
    put16(head, 200);
    head.insert(head.end(), {0xF7, 0, 0});
    const std::array<std::uint8_t, 768> global = table(global_palette_);
    head.insert(head.end(), global.begin(), global.end());
    const char* netscape = "NETSCAPE2.0";
    head.insert(head.end(), {0x21, 0xFF, 11});
    head.insert(head.end(), netscape, netscape + 11);
    head.insert(head.end(), {3, 1, 0, 0, 0});
    write(head);
    for (const Image& im : early_)
        write_image(im);
    early_.clear();
    early_.shrink_to_fit();
}

// A palette's colours in the file's order.
std::array<std::uint8_t, 768>
GifRecorder::table(const std::array<std::uint8_t, 768>& palette) const {
    std::array<std::uint8_t, 768> t{};
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            t[3 * order_[i] + c] = palette[3 * i + c];
    return t;
}

void GifRecorder::write_image(const Image& im) {
    // The pixels in the file's order. One that the viewer already shows is
    // transparent: it keeps what it shows there, and long runs of the
    // transparent index compress well. That index is the lowest that no
    // changed pixel uses, so that the codes can stay narrow; when every
    // index is used, nothing is transparent.
    std::vector<std::uint8_t>& pixels = pixels_;
    pixels.resize(im.pixels.size());
    std::array<bool, 256> used{};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = order_[im.pixels[i]];
        if (!im.unchanged[i]) used[pixels[i]] = true;
    }
    int transparent = -1;
    if (std::find(im.unchanged.begin(), im.unchanged.end(), 1) != im.unchanged.end()) {
        const auto free = std::find(used.begin(), used.end(), false);
        if (free != used.end()) transparent = static_cast<int>(free - used.begin());
    }
    if (transparent >= 0)
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (im.unchanged[i]) pixels[i] = static_cast<std::uint8_t>(transparent);

    std::vector<std::uint8_t>& out = bytes_;
    out.clear();
    // Graphic control: drawn over the image before, the delay, the
    // transparent index.
    out.insert(out.end(),
               {0x21, 0xF9, 4,
                static_cast<std::uint8_t>(kDisposeDoNot << 2 | (transparent >= 0 ? 1 : 0))});
    put16(out, static_cast<unsigned>(im.delay));
    out.insert(out.end(), {static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0), 0});
    // The image descriptor, with a local table when the palette is not the
    // global one.
    out.push_back(0x2C);
    put16(out, static_cast<unsigned>(im.x));
    put16(out, static_cast<unsigned>(im.y));
    put16(out, static_cast<unsigned>(im.w));
    put16(out, static_cast<unsigned>(im.h));
    if (im.palette != global_palette_) {
        out.push_back(0x87);
        const std::array<std::uint8_t, 768> local = table(im.palette);
        out.insert(out.end(), local.begin(), local.end());
    } else {
        out.push_back(0);
    }
    gif_lzw_encode(pixels.data(), pixels.size(), gif_code_size(pixels.data(), pixels.size()), out);
    write(out);
}

bool GifRecorder::finish(pc::Cycles end_cycle) {
    if (!pending_) {
        sink_.discard();
        return false;
    }
    emit(*pending_, std::max(end_cycle, pending_->cycle));
    pending_.reset();
    if (!ordered_) order_colours();
    write({0x3B});
    sink_.commit();
    return true;
}

namespace {

class GifOutput final : public CaptureOutput {
  public:
    template <class Where> explicit GifOutput(Where& where) : gif_(where) {}
    void present(const Presented& p) override { gif_.add(p.frame()); }
    std::optional<std::string> finish(const CaptureEnd& end) override {
        if (!gif_.finish(end.cycle)) return "no frame was presented; no GIF written";
        return std::nullopt;
    }

  private:
    GifRecorder gif_;
};

} // namespace

std::unique_ptr<CaptureOutput> gif_output(const std::filesystem::path& target) {
    std::filesystem::path where = target;
    return std::make_unique<GifOutput>(where);
}

std::unique_ptr<CaptureOutput> gif_output(GifSink& sink) {
    return std::make_unique<GifOutput>(sink);
}

} // namespace host
