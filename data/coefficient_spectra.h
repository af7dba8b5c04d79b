#pragma once
// The one table of the five coefficient spectra: how each is named, where its
// file is found, what the program ships for it (so that a simulation needs no
// input file) and what a load of it says.
// The coefficient loader, the built-in tables, the command line, the Input
// File dialog and the Python module all read this table. A sixth absorber
// is a member of CoefficientSpectra (model/absorption_coefficients.h) with
// its row of kAbsorbers and the parameter that weights it (a field of
// LeafParameters with its row of kParameterTable); then a member of
// CoefficientPaths and a row here, with its built-in table
// (tools/make_builtin_tables.py writes data/builtin_tables.*). The
// static_asserts below and beside those tables fail until each is there.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "data/tables/builtin_tables.h"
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
    std::span<const int> statedNm;            // the built-in table's stated entries, nm
};

// In the order the files are read: pigment, water, albino, ligcell, protein.
inline constexpr auto kSpectrumTable = std::to_array<SpectrumInfo>({
    {"pigment", &CoefficientSpectra::pigment, &CoefficientPaths::pigment, pigmentTable, "",
     "pigment (chlorophylls and carotenoids) file", "Pigment", pigmentStatedNm},
    {"water", &CoefficientSpectra::water, &CoefficientPaths::water, waterTable,
     "Reading water absorption coefficients...", "water file", "Water", waterStatedNm},
    {"albino", &CoefficientSpectra::albino, &CoefficientPaths::albino, albinoTable,
     "Reading trace element absorption coefficients...", "albino leaf (trace element) file",
     "Albino", albinoStatedNm},
    {"ligcell", &CoefficientSpectra::ligcell, &CoefficientPaths::ligcell, ligcellTable,
     "Reading cellulose and lignin absorption coefficients...", "lignin and cellulose file",
     "Ligcell", ligcellStatedNm},
    {"protein", &CoefficientSpectra::protein, &CoefficientPaths::protein, proteinTable,
     "Reading protein absorption coefficients...", "protein file", "Protein", proteinStatedNm},
});

// Every spectrum of CoefficientSpectra has its row, and so has every absorber
// of the model (whose order, that of the cell's sum, is another).
static_assert(sizeof(CoefficientSpectra) == kSpectrumTable.size() * sizeof(SampleArray));
static_assert(sizeof(CoefficientPaths) == kSpectrumTable.size() * sizeof(std::string));
static_assert(kAbsorbers.size() == kSpectrumTable.size() && [] {
    for (const Absorber& absorber : kAbsorbers) {
        int rows = 0;
        for (const SpectrumInfo& info : kSpectrumTable) rows += info.spectrum == absorber.spectrum ? 1 : 0;
        if (rows != 1) return false;
    }
    return true;
}());

// The table row of a spectrum's name, or nullptr.
const SpectrumInfo* findSpectrum(std::string_view name);

// "pigment.dat, water.dat, ...": the default file names in table order.
std::string defaultFileList();

// Overwrites all five spectra with the built-in tables; the pigment and
// albino tables end at 1000 nm and are zero beyond. Cannot fail.
void loadBuiltinSpectra(CoefficientSpectra& spectra);

// True at the built-in tables' stated entries (statedNm), kAbsorbers order.
SpectrumMask statedEntryMask();

// The built-in spectra, loaded on first use and shared.
const CoefficientSpectra& builtinSpectra();

}  // namespace foliara
