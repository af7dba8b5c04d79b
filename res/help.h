#pragma once
// The user guide that the help window shows, as Markdown (UTF-8), made at
// build time from help/help_en.md and help/help_fr.md.

#include <string_view>

namespace res {

extern const std::string_view kHelpEnglish;
extern const std::string_view kHelpFrench;

}  // namespace res
