/*
 * Cuts the text at each comma into trimmed views, copying no characters.
 */
#include "text/list_items.h"

#include "text/trimmed_text.h"

namespace foliara {

std::vector<std::string_view> listItems(std::string_view text, std::string_view blanks) {
    std::vector<std::string_view> items;
    while (true) {
        // Without another comma, npos makes substr take all that remains, the last item.
        auto comma = text.find(',');
        std::string_view item = trimmed(text.substr(0, comma), blanks);
        if (!item.empty()) items.push_back(item);
        if (comma == std::string_view::npos) return items;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace foliara
