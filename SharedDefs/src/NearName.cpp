/*
 * Suggests the name a misspelt one likely meant: a case-blind edit distance that counts
 * insertions, deletions, substitutions and adjacent swaps, a slack growing with the wanted name's
 * length, and a search of the present names for the closest one not already known.
 */
#include "SharedDefs/NearName.h"

#include <algorithm>
#include <cctype>

namespace SharedDefs {

namespace {

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

} // namespace

std::size_t NameDistance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // An adjacent swap costs one edit: "ab" against "BA" folds to "ab" and "ba", and
            // d[2][2] = d[0][0] + 1 = 1.
            if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

std::size_t NameSlack(std::size_t length) { return length <= 3 ? 0 : length <= 6 ? 1 : 2; }

std::optional<std::string> NearName(std::string_view wanted, const std::vector<std::string>& present,
                                    const std::vector<std::string>& known) {
    std::optional<std::string> best;
    // Starting one past the slack lets only distances within it win: for a 5-letter name the start
    // is 2, so only 0 or 1 counts, and 0 can come from a case-only difference. A later name must
    // beat the best, so ties keep the first.
    std::size_t bestDistance = NameSlack(wanted.size()) + 1;
    for (const std::string& name : present) {
        if (name == wanted || std::find(known.begin(), known.end(), name) != known.end()) continue;
        // Names far longer than the slack allows are never near: no table for them.
        const std::size_t gap = name.size() > wanted.size() ? name.size() - wanted.size() : wanted.size() - name.size();
        if (gap >= bestDistance) continue;
        if (const std::size_t d = NameDistance(wanted, name); d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

std::string StandsThere(const std::string& near) { return near + " stands there: a typo?"; }

} // namespace SharedDefs
