/*
 * Picks the separator before each item by its position; no items give empty text.
 */
#include "text/spoken_list.h"

namespace foliara {

std::string spokenList(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k)
        text += (k == 0 ? "" : k + 1 < items.size() ? ", " : " and ") + items[k];
    return text;
}

}  // namespace foliara
