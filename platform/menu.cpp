/*
 * Keeps a menu's items in the order they were appended, separators included, and finds them by id
 * or position.
 */
#include "platform/menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT id, const std::string& text) {
    if (flags & MF_SEPARATOR)
        items_.push_back({MF_SEPARATOR, 0, ""});
    else
        items_.push_back({flags, id, text});
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT id, const std::string& text) {
    for (Item& item : items_)
        if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            item.text = text;
            return TRUE;
        }
    return FALSE;
}

// Separators take up positions too. A position out of range gives the largest UINT, which differs
// from a separator's 0.
UINT CMenu::GetMenuItemID(int position) const {
    if (position < 0 || position >= GetMenuItemCount()) return static_cast<UINT>(-1);
    return items_[static_cast<size_t>(position)].id;
}
