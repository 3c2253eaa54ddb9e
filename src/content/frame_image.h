// A frame's picture as the colour indices of its image record: an indexed
// PNG keeps its indices (0 is transparent); an RGB(A) picture is mapped to
// the palette, alpha 0 to index 0 and every other pixel to the nearest of
// indices 1-255, so that no visible pixel ever becomes transparent.
#pragma once

#include "palette.h"
#include "png_file.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// Calls `fail` when w x h does not fit an image record the player can take
// (at most 255 x 255 and 20000 pixels).
void check_image_size(long long w, long long h,
                      const std::function<void(const std::string&)>& fail);

// For reading a frame's PNG: a picture that check_image_size refuses is
// refused from its header, as an InputError naming `file`.
SizeRule frame_size_rule(const std::string& file);

// `what` names the frame in messages; `file` the manifest. An indexed
// picture whose transparent entry (tRNS) is not index 0 is refused: its
// indices are kept, and index 0 is the one the player does not draw.
// `partial` counts the partly transparent pixels, drawn opaque, which the
// caller sums up for the act.
std::vector<std::uint8_t> frame_indices(const Image& image, const std::optional<Palette>& palette,
                                        const std::string& what, const std::string& file,
                                        std::ostream& err, std::size_t& partial);

} // namespace tools
