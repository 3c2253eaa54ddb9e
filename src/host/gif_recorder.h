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
// images carrying the rest. Each image after the first carries only the
// rectangle that changed, unless the palette changed.
#pragma once

#include "host/frame.h"
#include "host/output_file.h"

#include <memory>
#include <optional>

struct GifFileType;

namespace host {

class GifRecorder {
public:
    explicit GifRecorder(std::filesystem::path target);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    void add(const ScreenFrame& frame);
    // Writes the last image, ending at `end_cycle`, and renames the file
    // into place. False (with nothing written) when no frame came.
    bool finish(pc::Cycles end_cycle);

    static std::uint64_t centiseconds(pc::Cycles c) { return (100 * c + 596591) / 1193182; }

    // The longest delay one GIF image can hold, in hundredths.
    static constexpr std::uint64_t kMaxDelay = 65535;

private:
    void emit(const ScreenFrame& frame, pc::Cycles until);
    void put_image(const ScreenFrame& frame, int delay, int x0, int y0, int x1, int y1);

    OutputFile out_;
    GifFileType* gif_ = nullptr;
    std::unique_ptr<ScreenFrame> pending_;  // waiting for its delay
    std::unique_ptr<ScreenFrame> shown_;    // the picture the viewer shows now
    std::array<std::uint8_t, 768> global_palette_{};
    std::uint64_t start_cs_ = 0;
    std::uint64_t emitted_cs_ = 0;
    bool started_ = false;
};

} // namespace host
