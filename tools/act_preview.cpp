// act-preview: an act played once by the library's own player over a
// background picture, one GIF image per tick, made by the recorder that
// i3demo --record uses, through the same capture point (so that its delays
// are rounded the same way: tick k is shown from k * 65536 timer cycles on).
#include "act_file.h"
#include "commands.h"
#include "errors.h"
#include "game15/game15.h"
#include "pc/vga.h"
#include "pcx_file.h"
#include "record/capture.h"
#include "record/gif_recorder.h"
#include "session.h"

#include <cstring>
#include <filesystem>

namespace tools {

namespace {

// The act's number in the player: not 0, so that the player falling back
// to act 0 after its last frame shows that the act is over.
constexpr int kPreviewAct = 1;
// Far more ticks than an act can have (50 frames of 30 ticks).
constexpr int kMaxTicks = content::kMaxFrames * content::kMaxRepeat + 1;

// What the screen shows for a palette entry: set_plt keeps the top 6 bits,
// the DAC widens them back to 8.
content::Rgb shown(content::Rgb c) {
    const auto widen = [](std::uint8_t v) {
        return pc::widen_dac(static_cast<std::uint8_t>(v >> 2));
    };
    return {widen(c.r), widen(c.g), widen(c.b)};
}

} // namespace

void act_preview(const ActPreviewOptions& o, content::Streams& io) {
    namespace fs = std::filesystem;
    if (o.input == "-")
        throw content::UsageError("act-preview reads the act from a file, not from standard input");
    content::check_output(o.output, o.force);
    const std::string name = o.input;
    const content::ActInfo info = content::inspect_act(content::read_input(o.input, io.in));
    if (!info.problems.empty())
        throw content::InputError(name,
                                  "the demo's loader would refuse it: " + info.problems.front());
    const std::string background_name = content::display_name(o.background);
    const std::vector<std::uint8_t> background = content::read_input(o.background, io.in);
    content::check_pcx(background, background_name, &io.err);

    // act2xms opens its file in the machine's current directory.
    const fs::path act_path(o.input);
    const std::string act_file = act_path.filename().string();
    LibrarySession session(act_path.has_parent_path() ? act_path.parent_path().string() : ".");
    session.allocate_block();

    content::Picture back;
    session.call(background_name, [&] {
        back = content::decode_pcx_with_library(background, background_name);
        // Page 0 of the block, as the demo keeps its background.
        game15::xms_move(static_cast<std::int32_t>(content::kScreenPixels), 0, game15::ScrBuf_far,
                         game15::XMS_xp, 0);
    });
    record::ScreenFrame screen;
    for (std::size_t i = 0; i < 256; ++i) {
        const content::Rgb c = shown(back.palette.colours[i]);
        screen.palette[3 * i] = c.r;
        screen.palette[3 * i + 1] = c.g;
        screen.palette[3 * i + 2] = c.b;
    }

    record::GifMemorySink sink;
    record::Capture capture;
    capture.add(name, record::gif_output(sink));
    int ticks = 0;
    session.call(
        name,
        [&] {
            game15::act2xms(act_file.c_str(), kPreviewAct);
            game15::ax = static_cast<std::int16_t>(o.at.first);
            game15::ay = static_cast<std::int16_t>(o.at.second);
            game15::set_act(kPreviewAct);
            for (int tick = 0; tick < kMaxTicks; ++tick) {
                game15::Do_act();
                std::memcpy(screen.pixels.data(), game15::ScrBuf, content::kScreenPixels);
                screen.cycle = pc::tick_due(static_cast<std::uint64_t>(tick));
                capture.add_frame(screen);
                ticks = tick + 1;
                // The frame loop's restore: page 0 back over ScrBuf.
                game15::xms_move(static_cast<std::int32_t>(content::kScreenPixels), game15::XMS_xp,
                                 0, 0, game15::ScrBuf_far);
                if (game15::act_no == 0) break;
            }
        },
        act_file);
    capture.finish({{}, pc::tick_due(static_cast<std::uint64_t>(ticks))});
    content::write_output(o.output, sink.bytes(), o.force, io.out);
}

} // namespace tools
