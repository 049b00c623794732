/*
 * Finds the name a word was likely meant to be. That is a unique case-blind prefix match when the
 * word has three letters or more. Otherwise it is the nearest name by edit distance, within a
 * limit that grows with the word's length.
 */
#include "text/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace trovik {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits that turn one word into the other, a swap of neighbours counting
// as one, as typing slips go.
std::size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            // Delete, insert, or substitute; a substitution is free when the letters match
            // regardless of case.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // An adjacent swap costs one, so "exprot" to "export" is 1, not 2.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

bool Begins(std::string_view name, std::string_view word) {
    return word.size() <= name.size() &&
           std::equal(word.begin(), word.end(), name.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::optional<std::string> NearestName(std::string_view word, const std::vector<std::string>& names) {
    if (word.empty()) return std::nullopt;
    if (word.size() >= 3) {
        const auto begun = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return Begins(n, word); });
        // Two names beginning with the word make it ambiguous, so it falls through to the
        // distance. "exp" against export and expand then finds neither within one edit.
        if (begun != names.end() &&
            std::none_of(begun + 1, names.end(), [&](const std::string& n) { return Begins(n, word); }))
            return *begun;
    }
    // One slip in a short word, two in a longer one.
    const std::size_t allowed = word.size() <= 4 ? 1 : 2;
    std::optional<std::string> nearest;
    std::size_t best = allowed + 1;
    for (const std::string& name : names) {
        const std::size_t distance = Distance(word, name);
        // The comparison is strictly smaller, so among equally close names the first listed wins.
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

}  // namespace trovik
