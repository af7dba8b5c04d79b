/*
 * Decides where each coefficient spectrum comes from and fills it: a complete base goes in first,
 * then files over it, so a spectrum without a path keeps its base values.
 */
#include "data/spectra_sources.h"

#include "data/coefficient_files.h"
#include "data/coefficient_set.h"

namespace foliara {

SpectraSources windowSources(bool useBuiltinSpectra, const CoefficientPaths& paths) {
    SpectraSources sources;
    if (!useBuiltinSpectra) sources.files = paths;
    return sources;
}

std::string_view baseName(SpectraBase base) {
    return base == SpectraBase::Calibrated ? "calibrated set" : "built-in";
}

bool loadSpectra(const SpectraSources& sources, CoefficientSpectra& spectra, RunObserver& observer) {
    if (sources.base == SpectraBase::Calibrated)
        spectra = calibratedSet().spectra;
    else
        loadBuiltinSpectra(spectra);
    for (const SpectrumInfo& info : kSpectrumTable) {
        const std::string& file = sources.files.*info.path;
        // On failure the spectra may already hold earlier files over the base, so a caller must
        // not compute from them after false.
        if (!file.empty() && !loadCoefficientFile(info, file, spectra, observer)) return false;
    }
    return true;
}

SpectraLoader spectraLoader(const SpectraSources& sources) {
    // Captured by copy, so the loader stays valid after the caller's sources are gone.
    return [sources](CoefficientSpectra& spectra, RunObserver& observer) {
        return loadSpectra(sources, spectra, observer);
    };
}

}  // namespace foliara
