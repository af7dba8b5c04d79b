/*
 * Ties a name and a description to arrays of CanopySpectra, so that one loop over the table can
 * label and read a result. The values computeCanopySpectra sets once per canopy, such as tss,
 * fCover and absorbedPar, have no row.
 */
#pragma once
// The canopy's spectra under the field's names, with what each is, in the
// order the front ends give them (a table's columns, Python's keys).

#include "model/canopy/canopy_spectra.h"

namespace foliara {

struct CanopyQuantity {
    const char* name;
    const char* longName;
    // Holds no data: it picks an array out of the result it is applied to, and the const keeps a
    // reader from writing through it.
    const SampleArray CanopySpectra::*spectrum;
};

// Seven rows for the layer alone, four with the soil, then three that mix sun and sky by
// diffuseFraction: at 0.1, rtoc is 0.1 rdot + 0.9 rsot.
inline constexpr CanopyQuantity kCanopyQuantities[] = {
    {"rso", "bidirectional reflectance of the canopy over a black soil", &CanopySpectra::rso},
    {"rdo", "directional reflectance for diffuse light, over a black soil", &CanopySpectra::rdo},
    {"rsd", "diffuse reflectance for the sun, over a black soil", &CanopySpectra::rsd},
    {"rdd", "diffuse reflectance for diffuse light, over a black soil", &CanopySpectra::rdd},
    {"tsd", "diffuse transmittance for the sun", &CanopySpectra::tsd},
    {"tdd", "diffuse transmittance for diffuse light", &CanopySpectra::tdd},
    {"tdo", "directional transmittance for diffuse light", &CanopySpectra::tdo},
    {"rsot", "bidirectional reflectance of the canopy over the soil", &CanopySpectra::rsot},
    {"rdot", "directional reflectance for diffuse light, over the soil", &CanopySpectra::rdot},
    {"rsdt", "diffuse reflectance for the sun, over the soil", &CanopySpectra::rsdt},
    {"rddt", "diffuse reflectance for diffuse light, over the soil", &CanopySpectra::rddt},
    {"rtoc", "reflectance in the view direction under the sky's diffuse share", &CanopySpectra::rtoc},
    {"albedo", "share of the incident light reflected to the whole sky", &CanopySpectra::albedo},
    {"absorptance", "share of the incident light the leaves absorb", &CanopySpectra::absorptance},
};

}  // namespace foliara
