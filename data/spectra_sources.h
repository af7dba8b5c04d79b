#pragma once
// Where each of the five spectra of a command-line run or a Python call comes
// from: a base set (the built-in tables, or the calibrated set shipped with
// FOLIARA) of which any spectrum may be replaced by a file of its own, so
// that naming one file changes that spectrum and no other. A folder of
// coefficient files names all five. The window reads its five files as a
// set, or none (loadCoefficientFiles).

#include <string_view>

#include "data/coefficient_spectra.h"
#include "data/run_observer.h"
#include "data/simulation_run.h"

namespace foliara {

enum class SpectraBase { Builtin, Calibrated };

struct SpectraSources {
    SpectraBase base = SpectraBase::Builtin;
    // The file of each spectrum read from one; empty for the base's.
    CoefficientPaths files{"", "", "", "", ""};
};

// The window's choice: the built-in tables, or all five of its files.
SpectraSources windowSources(bool useBuiltinSpectra, const CoefficientPaths& paths);

// "built-in" or "calibrated set": the base in a table's provenance.
std::string_view baseName(SpectraBase base);

// The base's spectra, then each file over its spectrum, in table order. The
// first file that cannot be opened or read ends the load with its message
// and false.
bool loadSpectra(const SpectraSources& sources, CoefficientSpectra& spectra, RunObserver& observer);

SpectraLoader spectraLoader(const SpectraSources& sources);

}  // namespace foliara
