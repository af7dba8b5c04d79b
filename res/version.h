/*
 * Keeps the version numbers and names as compile-time constants.
 */
#pragma once
// The program's version block.

namespace foliara::version {

// The three version strings below spell out these numbers by hand, so a change here must be
// repeated in each.
inline constexpr int kNumbers[4] = {1, 0, 0, 1};
inline constexpr const char* kFileVersion = "1, 0, 0, 1";
inline constexpr const char* kProductVersion = "1, 0, 0, 1";
inline constexpr const char* kDottedVersion = "1.0.0.1";
inline constexpr const char* kFileDescription = "FOLIARA Application";
inline constexpr const char* kInternalName = "FOLIARA";
inline constexpr const char* kOriginalFilename = "FOLIARA.EXE";
inline constexpr const char* kProductName = "FOLIARA Application";

}  // namespace foliara::version
