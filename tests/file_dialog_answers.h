#pragma once
// File dialogs answered as a user would: with the given names in turn, then
// cancelled, each request recorded.

#include <optional>
#include <string>
#include <vector>

#include "platform/seams.h"

namespace foliara::testing_support {

inline void answerFileDialogsWith(std::vector<std::string> names,
                                  std::vector<platform::seams::FileDialogRequest>& requests) {
    platform::seams::answerFileDialogs(
        [&requests, names](const platform::seams::FileDialogRequest& r) -> std::optional<std::string> {
            requests.push_back(r);
            if (requests.size() > names.size()) return std::nullopt;
            return names[requests.size() - 1];
        });
}

}  // namespace foliara::testing_support
