#include "suggest.h"

#include <algorithm>
#include <cctype>

namespace tools {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Edits from a to b: insertions, deletions, substitutions and swaps of two
// neighbours (the optimal string alignment distance).
std::size_t edits(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

} // namespace

std::optional<std::string> nearest_word(const std::string& word,
                                        const std::vector<std::string>& known) {
    // Words of a few dozen letters at most are compared: a key or a file
    // name, never a whole text.
    if (word.empty() || word.size() > 64) return std::nullopt;
    const std::string w = lower(word);
    std::optional<std::string> best;
    std::size_t best_edits = 0;
    for (const std::string& k : known) {
        if (k.size() > 64) continue;
        const std::size_t e = edits(w, lower(k));
        const std::size_t allowed = std::max(w.size(), k.size()) <= 5 ? 1 : 2;
        if (e > allowed || e >= std::max(w.size(), k.size())) continue;
        if (!best || e < best_edits) {
            best = k;
            best_edits = e;
        }
    }
    return best;
}

} // namespace tools
