// Act manifests: a TOML file (or the same keys as JSON, for a name ending in
// .json) listing an act's frames in order, each with its picture, its
// number of ticks and its motion. docs/act-manifest.md describes the format.
#pragma once

#include "act_file.h"
#include "palette.h"

#include "png_file.h"

#include <cstdint>
#include <functional>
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

// One frame of a manifest with its picture as read, before it is turned
// into colour indices: what game15 build-set reads, to make one palette for
// a whole set. `frame.pixels` is empty.
struct ManifestFrame {
    ActFrame frame;
    Image image;
    std::string what; // "[[frame]] 2 (line 9), frame 1 (jump/01.png)", for messages
};

// Reads a manifest's picture files (`image = "..."`): the file system when
// empty. Globs and sheets are always read from the file system.
using ManifestFileReader = std::function<std::vector<std::uint8_t>(const std::string& path)>;

// The frames of a manifest with their pictures, every limit checked as
// frames_from_manifest does. The manifest's palette key is not read (the
// caller makes the palette).
std::vector<ManifestFrame> manifest_frames(const std::string& path,
                                           std::span<const std::uint8_t> text, std::ostream& err,
                                           const ManifestFileReader& read_file = {});

} // namespace tools
