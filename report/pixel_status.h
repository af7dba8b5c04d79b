#pragma once
// The status band of a parameter map: a raster band holds numbers, so a
// pixel's status is its code, its place in kFitStatusTable (0 converged ...
// "no data", "refused"), and the band's description lists the codes.

#include <string>

#include "inversion/spectrum_fit.h"

namespace foliara {

inline int pixelStatusCode(FitStatus status) { return static_cast<int>(status); }

// "status: 0 converged; 1 at bound; ...": the band's description (no comma:
// an ENVI header lists band names between commas).
inline std::string pixelStatusDescription() {
    std::string text = "status:";
    for (const FitStatusInfo& row : kFitStatusTable)
        text += (row.status == FitStatus::Converged ? " " : "; ") + std::to_string(pixelStatusCode(row.status)) +
                " " + std::string(row.text);
    return text;
}

}  // namespace foliara
