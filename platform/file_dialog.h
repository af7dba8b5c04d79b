#pragma once
// The dialogs of the open and save kinds, in which the user chooses a file
// by name. Neither kind requires the file to exist; the save kind with
// OFN_OVERWRITEPROMPT asks before a chosen file that exists is replaced.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

class CWnd;

namespace platform {

struct FileFilter {
    std::string description;  // as written, blanks included
    std::string patterns;     // "*.dat", or several separated by ";"
};

// "description|patterns|...||" into its pairs; a trailing description
// without patterns is dropped.
std::vector<FileFilter> parseFileFilter(std::string_view filter);

struct FileDialogRequest {
    bool open;             // the open kind, else the save kind
    std::string fileName;  // the name it starts with
    DWORD flags;
    std::vector<FileFilter> filters;
};
// Set, it answers every file dialog instead of the user: the name chosen or
// typed, or nothing to cancel; empty, real dialogs show again.
void setFileDialogHook(std::function<std::optional<std::string>(const FileDialogRequest&)> hook);

}  // namespace platform

class CFileDialog {
public:
    // openKind: TRUE for the open kind, FALSE for the save kind.
    // defaultExtension: added (after a dot) to a name chosen without one;
    // nullptr adds nothing. fileName: the name the dialog starts with; its
    // folder is the dialog's. parent: nullptr for the active window.
    CFileDialog(BOOL openKind, const char* defaultExtension = nullptr,
                const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const char* filter = nullptr, CWnd* parent = nullptr);

    // IDOK once a file is chosen, else IDCANCEL.
    INT_PTR DoModal();
    // The chosen file's full path.
    std::string GetPathName() const { return pathName_; }

private:
    BOOL openKind_;
    std::string defaultExtension_;
    std::string fileName_;
    DWORD flags_;
    std::vector<platform::FileFilter> filters_;
    CWnd* parent_;
    std::string pathName_;
};
