/*
 * Loads spectra from coefficient files, walking kSpectrumTable, whose entries pair a path member
 * with a spectrum member. A file is read into separate slots and copied over its spectrum once it
 * has been accepted; a failure is shown through the observer and ends the load. spectraLoader
 * wraps this, or the built-in tables, in one callable.
 */
#include "data/coefficient_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "data/coefficient_file.h"
#include "data/coefficient_spectra.h"
#include "data/file_messages.h"

namespace foliara {
namespace {

// Sample 120 is 400 + 5*120 = 1000 nm.
constexpr int kPigmentEnd = 120;  // pigment is zero from 1000 nm on

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string couldNotReadMessage(const std::string& path, const std::string& reason) {
    return "Could not Read File " + path + ": " + reason;
}

CoefficientPaths coefficientPathsIn(const std::string& directory) {
    CoefficientPaths paths;
    if (directory.empty()) return paths;
    std::string dir = directory.back() == '/' ? directory : directory + '/';
    // The default file name is read from the member and written back with the folder in front.
    for (const SpectrumInfo& info : kSpectrumTable) paths.*info.path = dir + paths.*info.path;
    return paths;
}

bool loadCoefficientFile(const SpectrumInfo& step, const std::string& path, CoefficientSpectra& spectra,
                         RunObserver& observer) {
    std::ifstream file;
    // A directory is left unopened, so it takes the same path as a file that is missing.
    if (!isDirectory(path)) file.open(path);
    if (!file.is_open()) {
        observer.showMessage(couldNotOpenInputMessage(path));
        return false;
    }
    if (!step.readingStatus.empty()) observer.showStatus(std::string(step.readingStatus));

    // Read into a cleared copy so that a refused file leaves its spectrum
    // as it was, and a short one leaves no earlier value behind.
    CoefficientSlots slots{};
    CoefficientRead read = readCoefficientFile(file, slots);
    if (!read.ok) {
        observer.showMessage(couldNotReadMessage(path, read.reason));
        return false;
    }
    if (step.spectrum == &CoefficientSpectra::pigment)
        std::fill(slots.begin() + kPigmentEnd, slots.end(), 0.0);
    // The slots have room for 500 numbers, the grid for 421; numbers past the grid are dropped
    // here.
    SampleArray& spectrum = spectra.*step.spectrum;
    std::copy(slots.begin(), slots.begin() + kSampleCount, spectrum.begin());
    return true;
}

bool loadCoefficientFiles(const CoefficientPaths& paths, CoefficientSpectra& spectra,
                          RunObserver& observer) {
    for (const SpectrumInfo& step : kSpectrumTable) {
        if (!loadCoefficientFile(step, paths.*step.path, spectra, observer)) return false;
        // With five spectra, 5 / 2 is index 2, the third one.
        if (&step == &kSpectrumTable[kSpectrumTable.size() / 2])
            observer.reached(RunStage::MiddleSpectrumRead);
    }
    return true;
}

SpectraLoader spectraLoader(bool useBuiltinSpectra, const CoefficientPaths& paths) {
    if (useBuiltinSpectra)
        return [](CoefficientSpectra& spectra, RunObserver&) {
            loadBuiltinSpectra(spectra);
            return true;
        };
    // The paths are captured by value, so the loader may outlive the argument.
    return [paths](CoefficientSpectra& spectra, RunObserver& observer) {
        return loadCoefficientFiles(paths, spectra, observer);
    };
}

}  // namespace foliara
