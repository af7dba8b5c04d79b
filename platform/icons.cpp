/*
 * Builds a QIcon for an icon resource at its first request and keeps it in a map for later ones.
 * The handle is that QIcon's address in disguise, so iconOf may only be given null or a handle
 * from loadIconResource.
 */
#include "platform/icons.h"

#include <QPixmap>
#include <map>
#include <memory>

#include "platform/resources.h"

namespace platform {
namespace {

std::map<UINT, std::unique_ptr<QIcon>>& loadedIcons() {
    static std::map<UINT, std::unique_ptr<QIcon>> icons;
    return icons;
}

}  // namespace

HICON loadIconResource(UINT id) {
    auto& icons = loadedIcons();
    auto found = icons.find(id);
    if (found == icons.end()) {
        const IconResource* resource = findIconResource(id);
        // A miss is not stored, so the id is looked up again next time.
        if (!resource) return nullptr;
        auto icon = std::make_unique<QIcon>();
        for (const char* const* image : resource->images) icon->addPixmap(QPixmap(image));
        found = icons.emplace(id, std::move(icon)).first;
    }
    return reinterpret_cast<HICON>(found->second.get());
}

QIcon iconOf(HICON icon) {
    return icon ? *reinterpret_cast<const QIcon*>(icon) : QIcon();
}

}  // namespace platform
