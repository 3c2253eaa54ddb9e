// A set as a folder: built from a folder of PNGs and manifests into the
// eight files the demo reads (game15 build-set), and the demo's own set
// written out as such a folder to start from (game15 new-set). Callable
// in-process, by the command and by the page's studio alike.
#pragma once

#include "io.h"
#include "set/build_set.h"

#include <optional>
#include <string>

namespace tools {

struct BuildSetOptions {
    std::string source, output;
    std::optional<std::string> palette;
    bool force = false;
    // How the colour advice names the palette option (the page has its own).
    PaletteAdvice palette_advice;
};
// back.pcx and the seven acts from a folder of PNGs and manifests, on one
// palette (set/build_set.h).
void build_set(const BuildSetOptions& o, Streams& io);

struct NewSetOptions {
    std::string output;
    bool force = false;
};
// The demo's own set as a folder to edit and build with build_set.
void new_set(const NewSetOptions& o, Streams& io);

} // namespace tools
