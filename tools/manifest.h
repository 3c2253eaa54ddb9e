// Act manifests: a TOML file (or the same keys as JSON, for a name ending in
// .json) listing an act's frames in order, each with its picture, its
// number of ticks and its motion. docs/act-manifest.md describes the format.
#pragma once

#include "act_file.h"
#include "palette.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tools {

// The frames of the act a manifest describes, every limit checked (status 1
// with a clear message on the first one broken). `path` is the manifest's
// name ("-" for standard input: TOML, or JSON when it starts with "{", paths
// relative to the current folder); `palette`, when given, overrides the
// manifest's own. Warnings go to `err`.
std::vector<ActFrame> frames_from_manifest(const std::string& path,
                                           std::span<const std::uint8_t> text,
                                           const std::optional<Palette>& palette,
                                           std::ostream& err);

} // namespace tools
