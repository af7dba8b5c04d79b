#pragma once
// res/: the desktop program's resources: dialog templates, control ids,
// strings, the icon and the help texts; no behaviour.
//
// The program's resources: dialog templates, strings and icons.

#include "platform/accelerator.h"
#include "platform/resources.h"
#include "res/resource_ids.h"

namespace res {

extern const platform::DialogTemplate kAboutDialog;
extern const platform::DialogTemplate kMainDialog;
extern const platform::DialogTemplate kParametersDialog;
extern const platform::DialogTemplate kInputFileDialog;
extern const platform::DialogTemplate kFitDialog;
extern const platform::DialogTemplate kFitResultsDialog;

// The main window's accelerators: Ctrl+F opens the Fit dialog.
extern const platform::Accelerator kMainAccelerators[1];

// Every resource, for platform::useResources.
const platform::ResourceTable& foliaraResources();

}  // namespace res
