// The manifest as a document: TOML through toml++, or JSON through
// nlohmann-json, both turned into the same JSON tree (key order kept) so
// that one reader serves both.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

struct ManifestDocument {
    nlohmann::ordered_json root;
    std::vector<int> frame_lines; // TOML: the line of each [[frame]] (0 when unknown)
};

ManifestDocument parse_manifest_document(std::span<const std::uint8_t> text, bool json,
                                         const std::string& display);

} // namespace tools
