// JSON text (a manifest, a sprite sheet's description) parsed in time
// linear in its size. The tree keeps the keys of an object in their order
// (nlohmann::ordered_json), which costs a search of the object per key; so
// an object may hold at most kMaxJsonKeys keys, and values may nest at most
// kMaxJsonDepth deep, both checked while the text is parsed.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

constexpr std::size_t kMaxJsonKeys = 256;
constexpr int kMaxJsonDepth = 64;

// Throws InputError naming `display`: "is not valid JSON: ...", or the
// limit passed. When `frames_limit` is not 0, the top object's "frames"
// object may hold at most that many keys ("has more than N frames").
nlohmann::ordered_json parse_json_text(std::string_view text, const std::string& display,
                                       std::size_t frames_limit = 0);

} // namespace tools
