#pragma once
// What a measured table's rows measured: point samples at their wavelengths
// (a plain table), Gaussian bands of the widths given (a fwhm column, or one
// width for all), or the bands of a band set the rows stand for (a sensor's:
// each row is the band whose centre lies nearest its wavelength).

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "data/measured_spectrum_reader.h"

namespace foliara {

// The rows as read: NaN where a cell is empty or the column absent.
struct MeasuredRows {
    std::vector<double> wavelength, fwhm, reflectance, transmittance, sigmaR, sigmaT;
    std::vector<std::size_t> line;  // of each row in its file; 0 for arrays
    bool hasSigmaR = false, hasSigmaT = false;

    void add(std::size_t lineNumber, double nm, double width, double r, double t, double sr, double st) {
        line.push_back(lineNumber);
        wavelength.push_back(nm);
        fwhm.push_back(width);
        reflectance.push_back(r);
        transmittance.push_back(t);
        sigmaR.push_back(sr);
        sigmaT.push_back(st);
    }
};

// The bands of the rows, per the options (bands, fwhm) and the rows' own
// widths, with each row's values, into spectrum.bands and its band series.
// Rows outside the grid (or bands refused at its edges) are left out; rows
// without one measured value are no data, refused unless options.acceptNoData
// (the spectrum then has no bands and no values); a table of point samples with fewer than kMinimumMeasuredSamples measured
// wavelengths inside 400..2500 nm is refused as too sparse (unless it is not
// for a fit: !options.forFit). Throws
// MeasuredSpectrumError naming `name` and the line.
void setMeasuredBands(MeasuredSpectrum& spectrum, const MeasuredRows& rows, const SpectrumReadOptions& options,
                      const std::string& name);

// Gaussian bands centred on nm[k] of full widths fwhm[k], each named by the
// shortest text of its centre ("402.5"), as the rows of a table with widths
// are read. Throws BandSetError.
BandSet centredBandSet(std::span<const double> nm, std::span<const double> fwhm, const std::string& source);

// Band values of a row of a wide table: value[b] of the band set's band b.
// Refuses a row without one value as no data (unless options.acceptNoData)
// and a set of point samples with fewer than kMinimumMeasuredSamples values
// in the row as too sparse.
void requireEnoughPointSamples(const MeasuredSpectrum& spectrum, const std::string& where,
                               const SpectrumReadOptions& options);

}  // namespace foliara
