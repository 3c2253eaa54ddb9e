// Records presented frames as an animated GIF, 320 x 200 unscaled, one
// image per present, with the palette the DAC held.
//
// Image i shows from its present's cycle c(i) until the next present's, the
// last one until the run's end. With cs(c) = floor((100 c + 596591) /
// 1193182), the time in hundredths of a second rounded to the nearest, an
// image's delay is cs(c(i+1)) - cs(c(i)); a delay below 2 (which many
// viewers do not honour) is raised to 2 and the difference taken from the
// delays that follow, so the total stays true. An image that lasts longer
// than a GIF delay can hold (655.35 s) is followed by unchanged one-pixel
// images carrying the rest.
//
// Each image after the first carries only the rectangle that changed,
// unless the palette changed, and in it the pixels that did not change are
// transparent. The file lists the colours in an order of its own, which
// gives the colours that the images after the first draw the lowest
// indices, so that those images' codes can be narrow (gif_lzw.h): the order
// is taken from the first images, which wait until it is known (at most
// kEarlyImages of them, or kEarlyBytes of their pixels).
//
// The bytes go to a sink: a file (written under a temporary name and
// renamed into place when complete), or memory (the browser page, which
// hands the finished file to its user).
#pragma once

#include "record/capture.h"
#include "record/frame.h"
#include "record/output_file.h"

#include <array>
#include <memory>
#include <vector>

namespace record {

// Where a recording's bytes go, in the order they are written.
class GifSink {
  public:
    virtual ~GifSink() = default;
    // Throws OutputError when the bytes cannot be kept.
    virtual void write(const std::uint8_t* data, std::size_t n) = 0;
    // The file is complete. Throws OutputError.
    virtual void commit() {}
    // The recording is dropped: nothing of it stays.
    virtual void discard() {}
};

// An output file (output_file.h): opened at once, so that a file that
// cannot be written is known before anything runs.
class GifFileSink final : public GifSink {
  public:
    explicit GifFileSink(std::filesystem::path target) : out_(std::move(target)) {}
    void write(const std::uint8_t* data, std::size_t n) override;
    void commit() override { out_.commit(); }
    void discard() override { out_.discard(); }

  private:
    OutputFile out_;
};

// The file kept in memory; bytes() is the whole file once finished.
class GifMemorySink final : public GifSink {
  public:
    void write(const std::uint8_t* data, std::size_t n) override {
        bytes_.insert(bytes_.end(), data, data + n);
    }
    void discard() override { bytes_.clear(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

class GifRecorder {
  public:
    // Into the file `target` (a GifFileSink).
    explicit GifRecorder(std::filesystem::path target);
    // Into `sink`, which must outlive the recorder.
    explicit GifRecorder(GifSink& sink);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    void add(const ScreenFrame& frame);
    // Writes the last image, ending at `end_cycle`, and commits the sink
    // (a file is renamed into place). False (with the sink discarded) when
    // no frame came.
    bool finish(pc::Cycles end_cycle);

    static std::uint64_t centiseconds(pc::Cycles c) { return (100 * c + 596591) / 1193182; }

    // The longest delay one GIF image can hold, in hundredths.
    static constexpr std::uint64_t kMaxDelay = 65535;

    static constexpr std::size_t kEarlyImages = 512;
    static constexpr std::size_t kEarlyBytes = 4 << 20;

  private:
    // One image as the screen's colour indices: its rectangle, which of its
    // pixels are unchanged (those become transparent), and its palette.
    struct Image {
        int x = 0, y = 0, w = 0, h = 0;
        int delay = 0;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> unchanged; // 1 where the viewer already shows the pixel
        std::array<std::uint8_t, 768> palette{};
    };

    void emit(const ScreenFrame& frame, pc::Cycles until);
    Image image(const ScreenFrame& frame, const ScreenFrame* under, int delay, int x0, int y0,
                int x1, int y1) const;
    void queue(Image&& im);
    void order_colours();
    std::array<std::uint8_t, 768> table(const std::array<std::uint8_t, 768>& palette) const;
    void write_image(const Image& im);
    void write(const std::vector<std::uint8_t>& bytes);

    std::unique_ptr<GifSink> own_sink_;
    GifSink& sink_;
    std::unique_ptr<ScreenFrame> pending_; // waiting for its delay
    std::unique_ptr<ScreenFrame> shown_;   // the picture the viewer shows now
    std::array<std::uint8_t, 768> global_palette_{};
    std::uint64_t start_cs_ = 0;
    std::uint64_t emitted_cs_ = 0;
    bool started_ = false;
    std::vector<Image> early_; // waiting for the colours' order
    std::size_t early_bytes_ = 0;
    std::array<std::uint8_t, 256> order_{}; // each colour index's index in the file
    bool ordered_ = false;
    std::vector<std::uint8_t> pixels_; // the image being written
    std::vector<std::uint8_t> bytes_;  // and its bytes
};

// The GIF as an output of the capture point: into the file `target`
// (opened now), or into `sink`, which must outlive the output.
std::unique_ptr<CaptureOutput> gif_output(const std::filesystem::path& target);
std::unique_ptr<CaptureOutput> gif_output(GifSink& sink);

} // namespace record
