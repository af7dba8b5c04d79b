#pragma once
// The one table of the five coefficient spectra: how each is named, where its
// file is found, what the program ships for it (so that a simulation needs no
// input file) and what a load of it says.
// The coefficient loader, the built-in tables, the command line, the Input
// File dialog and the Python module all read this table; a sixth spectrum
// is one more row (and a member of CoefficientSpectra and CoefficientPaths).

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "model/absorption_coefficients.h"

namespace foliara {

// One file per spectrum; the defaults are the names inside the current folder.
struct CoefficientPaths {
    std::string pigment = "pigment.dat";
    std::string water = "water.dat";
    std::string albino = "albino.dat";
    std::string ligcell = "ligcell.dat";
    std::string protein = "protein.dat";
};

struct SpectrumInfo {
    std::string_view name;                    // the command-line option and Python key
    SampleArray CoefficientSpectra::*spectrum;
    std::string CoefficientPaths::*path;
    std::span<const double> builtin;          // from 400 nm on, zero past its end
    std::string_view readingStatus;           // shown once its file is open; "" for none
    std::string_view description;             // "water file" in the command line's help
    std::string_view fileKind;                // "Water" in the file dialog's "Foliara Water file"
};

// In the order the files are read: pigment, water, albino, ligcell, protein.
extern const std::array<SpectrumInfo, 5> kSpectrumTable;

// The table row of a spectrum's name, or nullptr.
const SpectrumInfo* findSpectrum(std::string_view name);

// "pigment.dat, water.dat, ...": the default file names in table order.
std::string defaultFileList();

// Overwrites all five spectra with the built-in tables; the pigment and
// albino tables end at 1000 nm and are zero beyond. Cannot fail.
void loadBuiltinSpectra(CoefficientSpectra& spectra);

// The built-in spectra, loaded on first use and shared.
const CoefficientSpectra& builtinSpectra();

}  // namespace foliara
