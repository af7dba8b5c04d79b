#pragma once
// The fit engine's refusals in the window's words: the dialogs' labels, in
// English or French, in sentences.

#include <string>

#include "inversion/fit_settings.h"

namespace ui {

std::string fitRefusalText(const foliara::FitSettingsError& error, bool french);

}  // namespace ui
