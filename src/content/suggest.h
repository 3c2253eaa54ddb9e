// "Did you mean ...?": the known word nearest to a misspelt one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tools {

// The word of `known` nearest to `word` (letters added, dropped, changed or
// swapped, case aside), when it is near enough to be a slip of the fingers:
// one edit for a word of up to five letters, two for a longer one. The
// first of equally near words wins.
std::optional<std::string> nearest_word(const std::string& word,
                                        const std::vector<std::string>& known);

} // namespace tools
