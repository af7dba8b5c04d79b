#pragma once
// The platform's side of the seams. Private to platform/.

#include "platform/seams.h"

namespace platform::seams {

const std::function<int(const MessageBoxRequest&)>& messageBoxAnswerer();
const std::function<UINT(const CMenu&)>& menuChooser();
const std::function<std::optional<std::string>(const FileDialogRequest&)>& fileDialogAnswerer();
void runNextModalAction(CDialog& dialog);

}  // namespace platform::seams
