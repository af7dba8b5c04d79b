/*
 * Gathers the dialog templates, strings and icon images into constant arrays and hands them out as
 * one table through a single accessor.
 */
#include "res/resources.h"

#include "platform/win_app.h"

namespace res {
namespace {

#include "res/leaf_icon_16.xpm"
#include "res/leaf_icon_32.xpm"

// A dialog template declared in the header but not listed here stays out of the table.
constexpr const platform::DialogTemplate* kDialogs[] = {&kAboutDialog, &kMainDialog,
                                                        &kParametersDialog, &kInputFileDialog,
                                                        &kFitDialog,        &kFitResultsDialog};

constexpr platform::StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About FOLIARA..."},
    {AFX_IDS_APP_TITLE, "FOLIARA"},
};

constexpr const char* const* kLeafImages[] = {leaf_icon_32, leaf_icon_16};

constexpr platform::IconResource kIcons[] = {
    {IDR_MAINFRAME, kLeafImages},
};

}  // namespace

const platform::ResourceTable& foliaraResources() {
    // Static, so the returned reference stays valid after the call.
    static const platform::ResourceTable table{kDialogs, kStrings, kIcons};
    return table;
}

}  // namespace res
