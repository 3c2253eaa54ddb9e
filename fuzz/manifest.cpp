// The game15 tools' manifest reader on arbitrary text, as TOML and as JSON,
// in a fixture folder of frames (indexed and RGBA pictures, a glob folder,
// a sprite sheet and a PCX palette).
//
// Input: a flag byte (bit 0: JSON, else TOML; bit 1: a palette given as
// --palette gives it), then the manifest's text.
//
// Checked: a bad manifest is an InputError (nothing else is thrown); the
// frames of a manifest read are within every limit of an act, so that the
// ACT file made of them is one the demo's loader takes.
#include "fuzz_support.h"

#include "act_file.h"
#include "errors.h"
#include "manifest.h"
#include "palette.h"

#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool json = data[0] & 1;
    std::optional<content::Palette> palette;
    if (data[0] & 2) palette = content::grey_ramp();
    const std::string path =
        std::string(I3_FUZZ_FIXTURES "/frames/fuzz") + (json ? ".json" : ".toml");
    std::ostringstream err;
    std::vector<content::ActFrame> frames;
    try {
        frames = content::frames_from_manifest(path, std::span(data + 1, size - 1), palette, err);
    } catch (const content::InputError& e) {
        FUZZ_CHECK(std::string(e.what()).find(": ") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(!frames.empty() && frames.size() <= static_cast<std::size_t>(content::kMaxFrames));
    for (const content::ActFrame& f : frames) {
        FUZZ_CHECK(f.repeat >= 0 && f.repeat <= content::kMaxRepeat);
        FUZZ_CHECK(f.width >= 0 && f.height >= 0 && f.width <= content::kMaxSide &&
                   f.height <= content::kMaxSide);
        FUZZ_CHECK(f.pixels.size() == std::size_t(f.width) * std::size_t(f.height));
    }
    FUZZ_CHECK(content::act_data_size(frames) <= content::kMaxActData);
    const std::vector<std::uint8_t> act = content::encode_act(frames);
    const content::ActInfo info = content::inspect_act(act);
    FUZZ_CHECK(info.problems.empty());
    return 0;
}
