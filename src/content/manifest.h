// Act manifests: a TOML file (or the same keys as JSON, for a name ending in
// .json) listing an act's frames in order, each with its picture, its
// number of ticks and its motion. docs/act-manifest.md describes the format.
#pragma once

#include "act_file.h"
#include "palette.h"

#include "png_file.h"
#include "sheet.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

// The pictures and sprite sheets of one build, each read and decoded once
// however many entries name it (a sheet named by every entry of seven acts
// is read once), and bounded together: at most kMaxBuildPixels pixels
// decoded and kMaxBuildBytes read in all, refused in one line past that
// before the picture that would cross it is decoded.
class PictureCache {
  public:
    static constexpr long long kMaxBuildPixels = 2LL * 4096 * 4096;
    static constexpr std::size_t kMaxBuildBytes = std::size_t{256} << 20;

    // The picture known as `key`, read by `read` and decoded by `rule`,
    // named `name` in messages.
    const Image& picture(const std::string& key, const SizeRule& rule,
                         const std::function<std::vector<std::uint8_t>()>& read,
                         const std::string& name);
    // The sheet known as `key`, read by `read` (read_sheet, given the
    // counts below).
    const std::vector<SheetFrame>& sheet(const std::string& key,
                                         const std::function<std::vector<SheetFrame>()>& read);

    // Counts what a build reads and decodes; throws InputError naming
    // `file` past the bounds.
    void count_bytes(const std::string& file, std::size_t bytes);
    void count_pixels(const std::string& file, long long width, long long height);

  private:
    std::map<std::string, std::unique_ptr<Image>> pictures_;
    std::map<std::string, std::unique_ptr<std::vector<SheetFrame>>> sheets_;
    long long pixels_ = 0;
    std::size_t bytes_ = 0;
};

// Reads a manifest's picture files (`image = "..."`): the file system when
// empty. Globs and sheets are always read from the file system.
using ManifestFileReader = std::function<std::vector<std::uint8_t>(const std::string& path)>;

// The frames of a manifest with their pictures, every limit checked as
// frames_from_manifest does. The manifest's palette key is not read (the
// caller makes the palette). Read from the file system, it is a set's
// manifest: every file it names (a frame, a glob's matches, a sheet and its
// image) must lie inside its folder, and one that does not (an absolute
// path, one above it, a link out) is refused, naming the file and why.
// `cache`, when given, is the build's (shared by its manifests).
std::vector<ManifestFrame> manifest_frames(const std::string& path,
                                           std::span<const std::uint8_t> text, std::ostream& err,
                                           const ManifestFileReader& read_file = {},
                                           PictureCache* cache = nullptr);

} // namespace tools
