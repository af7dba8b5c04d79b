#pragma once
// A table of texts in English and French, looked up by id.

#include <cassert>
#include <span>
#include <string>
#include <string_view>

namespace ui {

template <class Id>
struct Bilingual {
    Id id;
    std::string_view english;  // UTF-8
    std::string_view french;
};

template <class Id>
std::string lookUp(std::span<const Bilingual<Id>> table, Id id, bool french) {
    for (const Bilingual<Id>& entry : table)
        if (entry.id == id) return std::string(french ? entry.french : entry.english);
    assert(!"every id has a row");
    return {};
}

}  // namespace ui
