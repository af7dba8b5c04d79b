#pragma once
// Icon handles: each icon resource is made once and lives as long as the
// program, as resources do. Private to platform/.

#include <QIcon>

#include "platform/win_types.h"

namespace platform {

// The handle of icon resource id, or nullptr when there is none.
HICON loadIconResource(UINT id);
QIcon iconOf(HICON icon);

}  // namespace platform
