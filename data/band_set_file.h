#pragma once
// Band sets from a sensor's name or from a file.
//
// Three kinds of file, told apart by their first line:
// - a tabulated response, in the layout the agencies' files are commonly
//   given in: a header `wavelength_nm,<band>,...` (also `wavelength` or `nm`
//   first), then one wavelength in nm a row with each band's relative
//   response; any step, rows in increasing wavelength;
// - band centres and widths, Gaussian bands: a header `band,center_nm,fwhm_nm`
//   (any order, any case; other columns ignored), then one band a row;
// - an ENVI header (first line "ENVI"): its
//   `wavelength = {...}`, `fwhm = {...}` and `wavelength units`
//   (Micrometers or Nanometers; without it, micrometres when every
//   wavelength is below 100, else nanometres), bands named 1, 2, ... in
//   their order. Without `fwhm` the bands are point samples at the
//   wavelengths.
// Cells are separated by commas, semicolons or tabs (whichever the header
// uses first); decimal point only.

#include <istream>
#include <string>

#include "model/band_set.h"
#include "model/error.h"

namespace foliara {

// A refused band set; the message names the file, and the line, column or
// band. Of the kind File where the file could not be opened or read.
struct BandSetFileError : Error {
    explicit BandSetFileError(const std::string& message, bool fileError = false)
        : Error(fileOrRefused(fileError), message) {}
};

// A shipped sensor by name (see shipped_sensors.h), else the file of that
// path. Throws BandSetFileError.
BandSet readBandSet(const std::string& sensorOrPath);

// The same from an open stream of a file; name stands for it in messages
// and is the set's source.
BandSet parseBandSetFile(std::istream& stream, const std::string& name);

}  // namespace foliara
