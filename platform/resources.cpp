/*
 * Finds dialog templates, icons and strings by scanning the table last given to useResources; the
 * first entry with the id wins. Results point into that table's data, nothing is copied.
 */
#include "platform/resources.h"

namespace platform {
namespace {

// Null until useResources is called; look-ups then find nothing.
const ResourceTable* current = nullptr;

}  // namespace

void useResources(const ResourceTable& table) { current = &table; }

const DialogTemplate* findDialogTemplate(UINT id) {
    if (!current) return nullptr;
    for (const DialogTemplate* dialog : current->dialogs)
        if (dialog->id == id) return dialog;
    return nullptr;
}

const IconResource* findIconResource(UINT id) {
    if (!current) return nullptr;
    for (const IconResource& icon : current->icons)
        if (icon.id == id) return &icon;
    return nullptr;
}

std::string_view findString(UINT id) {
    if (!current) return {};
    for (const StringResource& entry : current->strings)
        if (entry.id == id) return entry.text;
    return {};
}

}  // namespace platform
