/*
 * Answers lookups on kSpectrumTable and fills CoefficientSpectra from its built-in tables. Rows
 * reach their spectrum through member pointers, so the code names no single spectrum.
 */
#include "data/coefficient_spectra.h"

#include <algorithm>
#include <cassert>

namespace foliara {

// Matches by member pointer because kAbsorbers and kSpectrumTable differ in order. A wavelength
// becomes a sample index, so 1000 nm sets (1000 - 400) / 5 = 120; stated wavelengths must lie on
// the grid.
SpectrumMask statedEntryMask() {
    SpectrumMask held{};
    for (std::size_t j = 0; j < kAbsorbers.size(); ++j)
        for (const SpectrumInfo& info : kSpectrumTable)
            if (info.spectrum == kAbsorbers[j].spectrum)
                for (int nm : info.statedNm)
                    held[j][static_cast<std::size_t>((nm - kFirstWavelength) / kWavelengthStep)] = true;
    return held;
}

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
        // Clears first because a table may be shorter than the spectrum; the samples past its end
        // must read zero, not an earlier load's values.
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
