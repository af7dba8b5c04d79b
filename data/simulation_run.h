#pragma once
// data/: what goes in and out of the model: the built-in tables and the one
// table of the five coefficient spectra, the coefficient file reader, the
// safe output file and the simulation run that loads, computes, writes and
// reports, shared by the window and the command line.
//
// One simulation: fill the spectra, compute the leaf, write the result file
// and store the results. The main window's "Simulation" button and the
// command line run this very function, each with its own RunObserver.

#include <functional>
#include <string>

#include "data/result_file.h"
#include "data/run_observer.h"
#include "model/leaf_optics.h"

namespace foliara {

// Fills the spectra for a run; false when a file could not be opened or read
// (after it has shown its message through the observer).
using SpectraLoader = std::function<bool(CoefficientSpectra&, RunObserver&)>;

enum class RunStatus {
    Completed,
    LoadFailed,   // nothing computed, the result file untouched
    OpenFailed,   // "Could not Open File %s": nothing computed
    WriteFailed,  // "Could not Write File %s": results stored, the file untouched
};

// True when the run computed new results (whether or not the file took them).
constexpr bool computedResults(RunStatus status) {
    return status == RunStatus::Completed || status == RunStatus::WriteFailed;
}

RunStatus runSpectralRun(const LeafParameters& parameters, const std::string& resultPath,
                         const SpectraLoader& loadSpectra, CoefficientSpectra& spectra,
                         LeafSpectra& results, RunObserver& observer);

}  // namespace foliara
