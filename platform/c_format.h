#pragma once
// printf-style formatting that always uses the C locale's decimal point, so
// that "%5.1f" reads " 40.0" on a desktop whose numbers use a comma.

#include <string>

namespace platform {

std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
