// act-build: an ACT file from a manifest.
#include "act_file.h"
#include "commands.h"
#include "manifest.h"
#include "palette.h"

namespace tools {

// The output is checked before any input is read, and the act is encoded whole before write_output
// is called with it.
void act_build(const ActBuildOptions& o, content::Streams& io) {
    content::check_output(o.output, o.force);
    std::optional<content::Palette> palette;
    // Without a palette option this stays empty, and frames_from_manifest receives it that way.
    if (o.palette)
        palette = content::palette_from_file(content::read_input(*o.palette, io.in),
                                             content::display_name(*o.palette));
    const std::vector<std::uint8_t> text =
        content::read_input(o.manifest, io.in, content::kMaxTextBytes);
    const std::vector<content::ActFrame> frames =
        content::frames_from_manifest(o.manifest, text, palette, io.err);
    content::write_output(o.output, content::encode_act(frames), o.force, io.out);
}

} // namespace tools
