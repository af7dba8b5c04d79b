#include "data/coefficient_spectra.h"

#include <algorithm>
#include <cassert>

#include "data/builtin_tables.h"

namespace foliara {
const std::array<SpectrumInfo, 5> kSpectrumTable{{
    {"pigment", &CoefficientSpectra::pigment, &CoefficientPaths::pigment, data::pigmentTable, "",
     "pigment (chlorophylls and carotenoids) file", "Pigment"},
    {"water", &CoefficientSpectra::water, &CoefficientPaths::water, data::waterTable,
     "Reading water absorption coefficients...", "water file", "Water"},
    {"albino", &CoefficientSpectra::albino, &CoefficientPaths::albino, data::albinoTable,
     "Reading trace element absorption coefficients...", "albino leaf (trace element) file",
     "Albino"},
    {"ligcell", &CoefficientSpectra::ligcell, &CoefficientPaths::ligcell, data::ligcellTable,
     "Reading cellulose and lignin absorption coefficients...", "lignin and cellulose file",
     "Ligcell"},
    {"protein", &CoefficientSpectra::protein, &CoefficientPaths::protein, data::proteinTable,
     "Reading protein absorption coefficients...", "protein file", "Protein"},
}};

const SpectrumInfo* findSpectrum(std::string_view name) {
    for (const SpectrumInfo& info : kSpectrumTable)
        if (info.name == name) return &info;
    return nullptr;
}

std::string defaultFileList() {
    const CoefficientPaths defaults;
    std::string list;
    for (const SpectrumInfo& info : kSpectrumTable) {
        if (!list.empty()) list += ", ";
        list += defaults.*info.path;
    }
    return list;
}

void loadBuiltinSpectra(CoefficientSpectra& spectra) {
    for (const SpectrumInfo& info : kSpectrumTable) {
        SampleArray& spectrum = spectra.*info.spectrum;
        assert(info.builtin.size() <= spectrum.size());
        spectrum.fill(0.0);
        std::copy(info.builtin.begin(), info.builtin.end(), spectrum.begin());
    }
}

const CoefficientSpectra& builtinSpectra() {
    static const CoefficientSpectra spectra = [] {
        CoefficientSpectra s;
        loadBuiltinSpectra(s);
        return s;
    }();
    return spectra;
}

}  // namespace foliara
