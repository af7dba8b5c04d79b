/*
 * Looks for a single candidate with the typed prefix, then for the fewest edits; both steps use
 * nameDistance, so both ignore ASCII case.
 */
#include "text/nearest_name.h"

#include <algorithm>
#include <numeric>

namespace foliara {
namespace {

char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::size_t nameDistance(std::string_view typed, std::string_view name) {
    // Optimal string alignment over three rows of the table.
    const std::size_t columns = name.size() + 1;
    // Rows i-2, i-1 and i of the table; column j is the distance to the first j characters of
    // name.
    std::vector<std::size_t> beforeLast(columns), last(columns), row(columns);
    std::iota(last.begin(), last.end(), std::size_t{0});
    for (std::size_t i = 1; i <= typed.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= name.size(); ++j) {
            std::size_t substitution = folded(typed[i - 1]) == folded(name[j - 1]) ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + substitution});
            // Swapped neighbours cost one edit: "ab" to "ba" takes beforeLast[0] + 1 = 1 instead
            // of two substitutions.
            if (i > 1 && j > 1 && folded(typed[i - 1]) == folded(name[j - 2]) &&
                folded(typed[i - 2]) == folded(name[j - 1]))
                row[j] = std::min(row[j], beforeLast[j - 2] + 1);
        }
        // After both swaps last is the row just filled, and row is the oldest, free to overwrite.
        std::swap(beforeLast, last);
        std::swap(last, row);
    }
    return last[name.size()];
}

std::optional<std::string> nearestName(std::string_view typed, const std::vector<std::string>& candidates) {
    // The start of one name only ("chlorophyl") is that name, however short.
    std::vector<const std::string*> startingSo;
    for (const std::string& candidate : candidates)
        if (typed.size() >= 3 && nameDistance(typed, candidate.substr(0, typed.size())) == 0)
            startingSo.push_back(&candidate);
    if (startingSo.size() == 1) return *startingSo.front();
    const std::size_t slip = std::max<std::size_t>(1, typed.size() / 3);
    std::optional<std::string> nearest;
    // Starting one above slip lets the strict comparison accept slip itself: seven letters allow 7
    // / 3 = 2 edits.
    std::size_t best = slip + 1;
    for (const std::string& candidate : candidates) {
        std::size_t distance = nameDistance(typed, candidate);
        if (distance < best) best = distance, nearest = candidate;
    }
    return nearest;
}

}  // namespace foliara
