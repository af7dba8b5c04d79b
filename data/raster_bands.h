#pragma once
// A cube's bands as a band set: Gaussian bands from the centres and widths
// its metadata gives (an ENVI header's wavelength, fwhm, wavelength units
// and bbl; else each band's wavelength, fwhm and wavelength_units items),
// point samples where it gives no widths, or a band set named by the user
// for a cube that says nothing of its wavelengths.
//
// Units: nanometres or micrometres in their usual spellings; without a
// unit, wavelengths all below 100 are micrometres (no imaging spectrometer
// of leaves reaches 100 nm), others nanometres. A unit that is no length
// (wavenumbers, "Index") is refused by name.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/raster.h"
#include "model/band_set.h"
#include "model/error.h"

namespace foliara {

// A refused cube or band list; the message names the file.
struct RasterBandsError : Error {
    explicit RasterBandsError(const std::string& message) : Error(ErrorKind::Refused, message) {}
};

struct CubeBands {
    std::shared_ptr<const BandSet> set;
    // The cube's band (0-based) that band b of the set reads.
    std::vector<std::size_t> rasterBand;
    // Bands left out: bad bands, bands outside 400..2500 nm.
    std::size_t leftOut = 0;
};

// Nanometres per unit of `unit` ("Micrometers", "um", "nm", ...), or none
// for a unit that is no length; an empty unit gives none as well.
std::optional<double> nanometresPer(const std::string& unit);

// The band set of the cube's own metadata. Throws RasterBandsError when it
// has no wavelengths (the message says to give `option`), when they are not
// numbers, or in a unit that is no length.
CubeBands cubeBands(const RasterInfo& info, const std::string& option);

// The cube's bands are bands of `given`: those its bands' descriptions name
// ("B02" or "b2" for B2, in any order and number), else all of them one for
// one in order. Throws RasterBandsError when only some descriptions name
// bands, when two name one band, or when none does and the counts differ.
CubeBands cubeBandsOf(const RasterInfo& info, const BandSet& given);

// The same wavelengths (to a hundredth of a nanometre): a transmittance
// cube of a reflectance cube.
bool sameWavelengths(const RasterInfo& a, const RasterInfo& b);

}  // namespace foliara
