/*
 * Dispatches a message by walking the map chain from the object's own map towards its bases; the
 * first matching entry wins, so derived entries override inherited ones.
 */
#include "platform/cmd_target.h"

const platform::MessageMap& CCmdTarget::messageMap() {
    // The null base ends the walk in dispatchMessage.
    static const platform::MessageMap map{nullptr, {}};
    return map;
}

namespace {

bool matches(const platform::MessageMapEntry& entry, UINT message, WPARAM wParam) {
    if (entry.message != message) return false;
    if (message != WM_COMMAND) return true;
    // A wParam with low word 5 and high word 0 matches id 5 with BN_CLICKED.
    return entry.id == LOWORD(wParam) && entry.code == HIWORD(wParam);
}

}  // namespace

bool CCmdTarget::dispatchMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const platform::MessageMap* map = &GetMessageMap(); map; map = map->base) {
        for (const platform::MessageMapEntry& entry : map->entries) {
            if (!matches(entry, message, wParam)) continue;
            if (entry.plain) (this->*entry.plain)();
            if (entry.sysCommand) (this->*entry.sysCommand)(static_cast<UINT>(wParam), lParam);
            return true;
        }
    }
    return false;
}
