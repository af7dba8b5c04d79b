#pragma once
// The program's resources: dialog templates, strings and icons.

#include "platform/resources.h"
#include "res/resource_ids.h"

namespace res {

extern const platform::DialogTemplate kMainDialog;

// Every resource, for platform::useResources.
const platform::ResourceTable& foliaraResources();

}  // namespace res
