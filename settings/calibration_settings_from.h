#pragma once
// The settings of a calibration from a record of options, and how its
// contents table is read.

#include <string>
#include <string_view>
#include <vector>

#include "data/calibration_leaves.h"
#include "inversion/calibration.h"
#include "settings/option_record.h"

namespace foliara {

// Spectra, FreeStated, Smoothness, Folds, Use, Exclude, SurfaceReflectance,
// NoFloor, LeafFree,
// CellDiameter, FixDiameter, PriorWeight and Threads. Throws OptionError.
CalibrationSettings calibrationSettingsFrom(const OptionRecord& options);

// Content, GroupColumn, Percent and Units; percentWord is how the front end
// names Percent in the reader's hint, unitsHints its units options (words
// of static storage). Throws OptionError.
ContentsTableOptions contentsOptionsFrom(const OptionRecord& options, std::string_view percentWord,
                                         UnitsHints unitsHints = {"--units field", "--units model"});

// Measured: the leaves to calibrate, by file name; none: all.
std::vector<std::string> measuredLeavesFrom(const OptionRecord& options);

}  // namespace foliara
