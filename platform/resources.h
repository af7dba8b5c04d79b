#pragma once
// The program's resources as the platform looks them up by id: dialog
// templates, strings and icons. The program hands its table over once.

#include <span>
#include <string_view>

#include "platform/dialog_template.h"

namespace platform {

// An icon resource: images of several sizes, each an XPM picture.
struct IconResource {
    UINT id;
    std::span<const char* const* const> images;
};

struct StringResource {
    UINT id;
    std::string_view text;  // UTF-8
};

struct ResourceTable {
    std::span<const DialogTemplate* const> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconResource> icons;
};

// The table that later look-ups read; the table must outlive them.
void useResources(const ResourceTable& table);

const DialogTemplate* findDialogTemplate(UINT id);
const IconResource* findIconResource(UINT id);
// The string, or "" when there is none.
std::string_view findString(UINT id);

}  // namespace platform
