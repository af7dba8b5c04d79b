/*
 * Settles what a calibration may move: a mask of held coefficients, a flag for the diameter and a
 * count of the free values. The mask starts from the settings and the starting coefficients, and
 * later steps only add held entries to it. Each step reads and updates the same
 * CalibrationUnknowns, leaving a note where it overrides what the settings asked for. Too few
 * leaves for the free coefficients at some wavelength ends in a CalibrationError.
 */
#include "inversion/calibration_unknowns.h"

#include <algorithm>

namespace foliara {
namespace {

constexpr auto kSamples = static_cast<std::size_t>(kSampleCount);

// One leaf with the value is enough. Here k is an index into the parameter table, not a spectrum
// number, so callers convert with weightIndex first.
bool anyMeasured(std::span<const MeasuredLeaf> leaves, std::size_t k) {
    return std::any_of(leaves.begin(), leaves.end(), [&](const MeasuredLeaf& leaf) { return leaf.isMeasured(k); });
}

// The settings' held entries, the entries of the spectra not free, and the
// entries that start at zero or below.
SpectrumMask heldEntries(const SampleCoefficients& K0, const CalibrationSettings& settings) {
    SpectrumMask held = settings.held;
    // The test is !(K0 > 0) rather than K0 <= 0, so a NaN start is held as well.
    for (std::size_t j = 0; j < kSpectrumCount; ++j)
        for (std::size_t i = 0; i < kSamples; ++i)
            held[j][i] = held[j][i] || !settings.freeSpectra[j] || !(K0[i][j] > 0);
    return held;
}

// A free spectrum whose weight no leaf has measured keeps its largest
// entry: otherwise its scale and its weight trade freely.
void anchorUnmeasuredScales(std::span<const MeasuredLeaf> leaves, const SampleCoefficients& K0,
                            const CalibrationSettings& settings, CalibrationUnknowns& unknowns) {
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        if (!settings.freeSpectra[j] || anyMeasured(leaves, weightIndex(j))) continue;
        bool anchored = false;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < kSamples; ++i) {
            // An entry held at zero fixes no scale, since zero times any factor is still zero;
            // only a positive held entry counts as an anchor.
            anchored = anchored || (unknowns.held[j][i] && K0[i][j] > 0);
            if (K0[i][j] > K0[largest][j]) largest = i;
        }
        // Without a positive entry there is nothing to anchor: heldEntries has already held the
        // whole spectrum.
        if (anchored || !(K0[largest][j] > 0)) continue;
        unknowns.held[j][largest] = true;
        unknowns.notes.push_back(std::string(kParameterTable[weightIndex(j)].field) +
                                 " is measured on no leaf: its spectrum keeps its largest entry, at " +
                                 std::to_string(wavelengthOf(static_cast<int>(largest))) + " nm, to set its scale");
    }
}

// The diameter scales every absorption: it is told apart from the spectra
// only through a held non-zero entry of a spectrum whose weight is measured.
bool diameterAnchored(std::span<const MeasuredLeaf> leaves, const SampleCoefficients& K0, const SpectrumMask& held) {
    // Spectra with no measured weight are skipped, so an entry held by anchorUnmeasuredScales
    // never frees the diameter.
    bool anchored = false;
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        if (!anyMeasured(leaves, weightIndex(j))) continue;
        for (std::size_t i = 0; i < kSamples; ++i) anchored = anchored || (held[j][i] && K0[i][j] > 0);
    }
    return anchored;
}

void estimateDiameterWhereAnchored(std::span<const MeasuredLeaf> leaves, const SampleCoefficients& K0,
                                   const CalibrationSettings& settings, CalibrationUnknowns& unknowns) {
    const bool anchored = diameterAnchored(leaves, K0, unknowns.held);
    unknowns.diameterFree = settings.diameterFree && anchored;
    if (settings.diameterFree && !anchored)
        unknowns.notes.push_back("cellDiameter held at " + generalText(settings.start.cellDiameter) +
                                 ": no spectrum whose content is measured keeps an entry, so the diameter "
                                 "would only scale the spectra");
}

// Counts the free coefficients; every wavelength needs more leaves than it has.
void countFreeCoefficients(std::size_t leafCount, CalibrationUnknowns& unknowns) {
    int mostFree = 0, freeCount = 0;
    std::size_t widest = 0;
    // The strict comparison below makes widest the first wavelength with the highest count, which
    // the error message names.
    for (std::size_t i = 0; i < kSamples; ++i) {
        int n = 0;
        for (std::size_t j = 0; j < kSpectrumCount; ++j) n += unknowns.held[j][i] ? 0 : 1;
        freeCount += n;
        if (n > mostFree) mostFree = n, widest = i;
    }
    unknowns.freeCoefficients = freeCount + (unknowns.diameterFree ? 1 : 0);
    // Equality fails too: with 3 free coefficients at a wavelength, 3 leaves throw and 4 pass. The
    // diameter adds to the total but not to this test.
    if (static_cast<int>(leafCount) <= mostFree)
        throw CalibrationError{std::to_string(leafCount) + (leafCount == 1 ? " leaf" : " leaves") +
                               " cannot determine " + std::to_string(mostFree) + " free coefficients at " +
                               std::to_string(wavelengthOf(static_cast<int>(widest))) +
                               " nm: give more leaves than free spectra"};
}

}  // namespace

CalibrationUnknowns calibrationUnknownsOf(std::span<const MeasuredLeaf> leaves, const SampleCoefficients& start,
                                          const CalibrationSettings& settings) {
    CalibrationUnknowns unknowns;
    unknowns.held = heldEntries(start, settings);
    anchorUnmeasuredScales(leaves, start, settings, unknowns);
    estimateDiameterWhereAnchored(leaves, start, settings, unknowns);
    // Must come last, as it counts from the finished mask and the diameter flag.
    countFreeCoefficients(leaves.size(), unknowns);
    return unknowns;
}

}  // namespace foliara
