// The demo's own set as source: back.png, palette.gpl, the seven act
// manifests and their PNG frames (indexed on the demo's palette), as they
// are in the source tree's assets/, compiled into the program. new-set
// writes them out; build-set takes an act a set lacks from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tools {

struct DemoSetFile {
    std::string_view path; // relative, with "/" ("jump/00-crouch.png")
    std::span<const std::uint8_t> bytes;
};

// In byte order of the paths.
std::span<const DemoSetFile> demo_set_files();

// The file at `path`, or nullopt.
std::optional<std::span<const std::uint8_t>> demo_set_file(std::string_view path);

} // namespace tools
