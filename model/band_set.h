#pragma once
// A band set: the measurement operator from the model's 421 grid samples to
// B band values. Band b is a row of weights w[b][i] >= 0 that sum to 1,
// stored sparse as the contiguous run of samples where they are not zero, so
// that band value b of a spectrum x on the grid is sum_i w[b][i] * x[i].
//
// A band's weights come from its spectral response r(lambda), integrated
// against the hat functions h_i of linear interpolation on the grid:
//   w_i = integral r(lambda) h_i(lambda) dlambda / integral r(lambda) dlambda
// over 400..2500 nm, which is the band value a sensor of response r would
// see of the spectrum that the grid samples interpolate linearly. A band
// narrower than the grid step is handled by the same rule: it tends to the
// linear interpolation of its two neighbouring samples, which is all the
// grid can say about a wavelength between them.
//
// Notation: lambda wavelength (nm), c band centre (nm), FWHM full width at
// half maximum (nm), r relative response, h_i hat of sample i.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "model/error.h"
#include "model/wavelength_grid.h"

namespace foliara {

// A band's response may reach outside 400..2500 nm by at most this share of
// its integral; the share inside is renormalised. A band with more outside
// is refused: left out of its set, which names it and says why.
inline constexpr double kLargestResponseOutsideGrid = 0.01;

struct Band {
    std::string name;   // "B4", "402.5", as the source names it
    double centerNm;    // response-weighted mean wavelength (a Gaussian's or a point's own)
    double fwhmNm;      // full width at half maximum; 0 for a point sample
    int first;          // grid sample of weights[0]
    std::vector<double> weights;  // sum 1

    bool operator==(const Band&) const = default;
};

// A band left out of its set, and why: "band B8 has 2.4 % of its response
// outside 400 to 2500 nm (at most 1 % may lie outside)".
struct RefusedBand {
    std::string name;
    std::string reason;

    bool operator==(const RefusedBand&) const = default;
};

// What the bands' weights come from.
enum class BandShape {
    Grid,         // the identity: one band a grid sample
    Gaussian,     // Gaussian responses from centres and widths
    Tabulated,    // tabulated responses
    PointSamples  // linear interpolation at given wavelengths
};

struct BandSet {
    std::vector<Band> bands;
    BandShape shape = BandShape::Grid;
    // Where the responses come from, as a user would cite it: a sensor's
    // name ("sentinel-2a"), a file name, or "grid".
    std::string source;
    std::vector<RefusedBand> refused;  // in the source's order

    std::size_t size() const { return bands.size(); }
    // The grid itself: every band is one sample with weight 1, in grid order.
    bool isIdentity() const;
    // Band b's value of a spectrum on the grid, grid[0..kSampleCount).
    double value(std::size_t b, const double* grid) const;
    // Every band's value: values[0..size()).
    void apply(const double* grid, double* values) const;
    void apply(const double* grid, float* values) const;
    // The index of the band named `name`, or size().
    std::size_t find(const std::string& name) const;

    bool operator==(const BandSet&) const = default;
};

// A refused band: the message names the band (or the wavelength) and the rule.
struct BandSetError : Error {
    explicit BandSetError(const std::string& message) : Error(ErrorKind::Refused, message) {}
};

// One band as published: its name, centre and full width at half maximum.
struct BandCentre {
    std::string name;
    double centerNm;
    double fwhmNm;
};

// The grid: 421 bands named "400" .. "2500", whose values are the grid
// samples themselves, the very doubles.
BandSet gridBandSet();

// Every builder refuses (leaves out, into `refused`) a band with more than
// kLargestResponseOutsideGrid of its response outside 400..2500 nm, and
// throws BandSetError when no band is left.

// Gaussian bands r = exp(-4 ln 2 (lambda - c)^2 / FWHM^2). Throws
// BandSetError for a centre or FWHM that is not a finite positive number or
// a repeated name.
BandSet gaussianBandSet(std::span<const BandCentre> centres, std::string source);

// Tabulated responses: responses[b][k] is band b's response at
// wavelengths[k] (nm, strictly increasing, any step), linear between the
// rows. Negative responses (noise of the response's own measurement) down to
// -1 % of the band's peak count as 0; below that, or a band with no positive
// response, throws BandSetError.
BandSet tabulatedBandSet(std::span<const double> wavelengths, std::span<const std::string> names,
                         std::span<const std::vector<double>> responses, std::string source);

// Point samples: the linear interpolation of the grid at each wavelength
// (nm), named by the shortest text of the wavelength ("402.5"); a
// wavelength outside 400..2500 nm is refused. Throws BandSetError for a
// wavelength given twice or not a number.
BandSet pointBandSet(std::span<const double> wavelengths, std::string source);

}  // namespace foliara
