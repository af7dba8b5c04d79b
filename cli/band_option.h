#pragma once
// --bands SENSOR|FILE of the commands that compute in bands.

#include <string>

#include "model/band_set.h"

namespace foliara::cli {

// The help text of --bands, shared by every command that takes it.
std::string bandsOptionHelp();

// Warns on the standard error of every band the set refused.
void warnRefusedBands(const BandSet& set, const std::string& command);

// The band set that --bands names; warns on the standard error of every
// band it refuses. A file that cannot be read throws FileError, a refused
// one UsageError.
BandSet bandSetOption(const std::string& sensorOrPath, const std::string& command);

}  // namespace foliara::cli
