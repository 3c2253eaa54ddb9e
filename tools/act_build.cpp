// act-build: an ACT file from a manifest.
#include "act_file.h"
#include "commands.h"
#include "manifest.h"
#include "palette.h"

namespace tools {

// The output is checked before either input is read, and write_output runs last with the whole
// encoded file in memory, so an exception from the palette or the manifest leaves nothing written.
void act_build(const ActBuildOptions& o, Streams& io) {
    check_output(o.output, o.force);
    std::optional<Palette> palette;
    if (o.palette)
        palette = palette_from_file(read_input(*o.palette, io.in), display_name(*o.palette));
    const std::vector<std::uint8_t> text = read_input(o.manifest, io.in, kMaxTextBytes);
    const std::vector<ActFrame> frames = frames_from_manifest(o.manifest, text, palette, io.err);
    write_output(o.output, encode_act(frames), o.force, io.out);
}

} // namespace tools
