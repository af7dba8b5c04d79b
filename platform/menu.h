#pragma once
// A window's system menu: its items in order, shown by the platform.

#include <string>
#include <vector>

#include "platform/win_types.h"

class CMenu {
public:
    struct Item {
        UINT flags;  // MF_STRING or MF_SEPARATOR
        UINT id;
        std::string text;  // UTF-8, "&" before the access key
    };

    BOOL AppendMenu(UINT flags, UINT id = 0, const std::string& text = "");
    // The text of the item with command id; FALSE when there is none.
    BOOL ModifyMenu(UINT id, const std::string& text);
    int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
    UINT GetMenuItemID(int position) const;  // 0 for a separator
    const std::vector<Item>& items() const { return items_; }

private:
    std::vector<Item> items_;
};
