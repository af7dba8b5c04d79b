#pragma once
// Objects that receive messages and commands through a static message map:
// one map per class, chained to the map of its base class. A message that no
// map of the chain names goes to the platform's default handling.

#include <initializer_list>
#include <vector>

#include "platform/win_types.h"

class CCmdTarget;

namespace platform {

using PlainHandler = void (CCmdTarget::*)();
using SysCommandHandler = void (CCmdTarget::*)(UINT, LPARAM);

struct MessageMapEntry {
    UINT message;
    WORD code = 0;  // WM_COMMAND: the notification code (BN_CLICKED)
    UINT id = 0;    // WM_COMMAND: the control or command id
    PlainHandler plain = nullptr;
    SysCommandHandler sysCommand = nullptr;
};

struct MessageMap {
    const MessageMap* base;
    std::vector<MessageMapEntry> entries;
};

}  // namespace platform

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    virtual const platform::MessageMap& GetMessageMap() const { return messageMap(); }
    static const platform::MessageMap& messageMap();

    // Runs the first handler of the map chain that takes this message; false
    // when there is none. Handlers return nothing: a handled message's result is 0.
    bool dispatchMessage(UINT message, WPARAM wParam, LPARAM lParam);
};

namespace platform {

// The entries of a class's map, written with the class's own handler names.
template <class T>
MessageMapEntry onClicked(UINT id, void (T::*handler)()) {
    return {WM_COMMAND, BN_CLICKED, id, static_cast<PlainHandler>(handler)};
}
// A command and a button's click share the message: BN_CLICKED is 0.
template <class T>
MessageMapEntry onCommand(UINT id, void (T::*handler)()) {
    return onClicked(id, handler);
}
template <class T>
MessageMapEntry onPaint(void (T::*handler)()) {
    return {WM_PAINT, 0, 0, static_cast<PlainHandler>(handler)};
}
template <class T>
MessageMapEntry onDestroy(void (T::*handler)()) {
    return {WM_DESTROY, 0, 0, static_cast<PlainHandler>(handler)};
}
template <class T>
MessageMapEntry onSysCommand(void (T::*handler)(UINT, LPARAM)) {
    return {WM_SYSCOMMAND, 0, 0, nullptr, static_cast<SysCommandHandler>(handler)};
}

inline MessageMap messageMapOf(const MessageMap& base,
                               std::initializer_list<MessageMapEntry> entries) {
    return MessageMap{&base, entries};
}

}  // namespace platform
