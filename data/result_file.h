#pragma once
// The result file of one leaf, written by the window, `foliara-cli run` and
// `foliara-cli fit --fitted` alike: a header, then "W R refl trans" at every
// wavelength, one line each.

#include <functional>
#include <string>

#include "data/output_file.h"
#include "model/leaf_optics.h"

namespace foliara {

// The default result file of both front ends.
inline constexpr const char* kDefaultResultPath = "foliara.out";

inline constexpr const char* kResultHeader = "W R refl trans\n";

// One line of the result file, "%d %f %f %f\n" in the C locale.
std::string resultLine(int wavelength, const LeafOptics& optics);

// The header and the lines of the spectra into an opened file, which the
// caller commits; `lineWritten(sample)` after each line. False on a write
// error (commit then fails too).
bool writeResultFile(OutputFile& file, const LeafSpectra& spectra,
                     const std::function<void(int sample)>& lineWritten = {});

}  // namespace foliara
