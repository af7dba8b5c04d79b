#pragma once
// Loading the five spectra from coefficient files, and choosing between them
// and the built-in tables.

#include <string>

#include "data/coefficient_spectra.h"
#include "data/run_observer.h"
#include "data/simulation_run.h"
#include "model/absorption_coefficients.h"

namespace foliara {

// The five default file names inside directory ("" for the current folder).
CoefficientPaths coefficientPathsIn(const std::string& directory);

// Reads the five files in the order pigment, water, albino, ligcell, protein.
// Each file clears its spectrum before it is read, so a run depends on its
// own inputs only; pigment is zero from sample 120 (1000 nm) whatever its
// file holds. Writes the "Reading ..." texts as it goes and reports
// RunStage::MiddleSpectrumRead after the third (albino). The first file that
// cannot be opened or read ends the load with its message and false; the
// spectra not reached keep their contents.
bool loadCoefficientFiles(const CoefficientPaths& paths, CoefficientSpectra& spectra,
                          RunObserver& observer);

// Reads one file over its spectrum as loadCoefficientFiles reads each: its
// "Reading ..." text once it is open; false, with the message, for a file
// that cannot be opened or read, which leaves the spectrum as it was.
bool loadCoefficientFile(const SpectrumInfo& spectrum, const std::string& path, CoefficientSpectra& spectra,
                         RunObserver& observer);

// "Could not Read File %s: <reason>"
std::string couldNotReadMessage(const std::string& path, const std::string& reason);

// What a run loads: the built-in tables while useBuiltinSpectra is set, else the files.
SpectraLoader spectraLoader(bool useBuiltinSpectra, const CoefficientPaths& paths);

}  // namespace foliara
