#pragma once
// Reading a measured spectrum: its values as measured, in bands (see
// data/measured_bands.h), and the same on the model's grid for pictures.
//
// A text table: a header line of column names, then one wavelength a line,
// the cells separated by commas, semicolons, tabs or blanks (whichever the
// header uses first in that order), decimal point only. Columns by name,
// any case: the wavelength in nm (wavelength, wavelength_nm, nm, W),
// reflectance (reflectance, R, refl), transmittance (transmittance, T,
// trans), and optional standard deviations sigma_reflectance and
// sigma_transmittance, and the full width at half maximum of each row's band
// (fwhm or fwhm_nm, nm); other columns are ignored. Instead of wavelengths,
// the rows may name their bands (a column band: "B4", "B04", any case, in
// any order) of the band set given with the options. The program's own result
// file (header "W R refl trans", where R is the infinite reflectance) is
// read with refl and trans. Values are fractions from -0.1 to 1.05
// (percentages from -5 to 105 with `percent`), used as measured.
//
// On the grid, each wavelength inside a column's measured range gets the
// linear interpolation of its two neighbouring usable cells (empty and nan
// cells are skipped); nothing is extrapolated, so a grid sample outside the
// range is absent (NaN). The fit never reads those: it meets each measured
// value with the model's value in its band.

#include <cstddef>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/bounded_line.h"
#include "model/error.h"
#include "model/measured_spectrum.h"

namespace foliara {

// The longest line either reader takes: a row of the batch's CSV (1272
// numbers) has some 30 kB; a longer line refuses the file, so that a file
// without line ends is never read whole.
inline constexpr std::size_t kMaxSpectrumLineLength = std::size_t{1} << 20;

// The most rows of one measured spectrum: far more than any instrument
// gives (a spectrometer of 1 nm steps gives 2,101 over the model's range), so
// that a file of endless lines is refused before it fills the memory. Rows
// outside 400-2500 nm are dropped as they are read, but for the one on each
// side that the grid's first and last samples are interpolated from.
inline constexpr std::size_t kMaxMeasuredRows = 1'000'000;

// The measured values accepted, as fractions. A dark-corrected instrument
// reads a little below 0 where a thick leaf transmits nothing (the water
// bands, a needle's blue, where a spectrometer's dark noise reaches -0.08),
// and a little above 1 near its white reference: those are measurements,
// and clipping them would bias the fit. Beyond these the
// value is no reflectance or transmittance (or a percentage unannounced).
inline constexpr double kSmallestFraction = -0.1;
inline constexpr double kLargestFraction = 1.05;

// Where a refused cell lies: the file, its line (0 for arrays) and the
// column's name (or "reflectance[5]" for arrays).
// Why a cell was refused, for the front ends that word it themselves.
enum class CellRule {
    None,          // not a cell's refusal: the message says it all
    NotANumber,
    NotFinite,
    BelowRange,    // below kSmallestFraction
    AboveRange,    // above kLargestFraction
    NegativeSigma,
    ZeroSigma,
};

// A refused spectrum. The message names the file, the line and the column.
// Of the kind File where the file could not be opened or read, otherwise its
// content was refused. A refused cell also carries its rule, its place and
// its text.
struct MeasuredSpectrumError : Error {
    explicit MeasuredSpectrumError(const std::string& message, bool fileError = false)
        : Error(fileOrRefused(fileError), message) {}
    MeasuredSpectrumError(const std::string& message, CellRule r, ErrorPlace place, std::string c, bool p)
        : Error(ErrorKind::Refused, message, std::move(place)), rule(r), cell(std::move(c)), percent(p) {}

    CellRule rule = CellRule::None;
    std::string cell = {};
    bool percent = false;  // the values were read as percentages
};

struct SpectrumReadOptions {
    bool percent = false;  // the values are percentages: divide them by 100
    // How the front end asks for `percent`, quoted in the message that
    // refuses a value above kLargestFraction ("--percent", "percent=True");
    // empty where the front end has no such choice.
    std::string percentHint = "--percent";
    // How the front end asks for `bands`, quoted where a table names its
    // rows by band and no band set was given ("--bands SENSOR"); empty where
    // the front end reads spectra by wavelength only (the window, calibrate).
    std::string bandsHint = "";
    // What the values measured. Without either, a table's rows are point
    // samples at their wavelengths, or Gaussian bands where a fwhm column
    // gives their widths. With `fwhm` (nm, > 0), Gaussian bands of that
    // width at every wavelength. With `bands`, each row is the band whose
    // centre lies nearest its wavelength, and a wide table's columns are
    // R_<band> and T_<band> of the set's band names.
    double fwhm = 0;
    std::shared_ptr<const BandSet> bands = nullptr;
    // A spectrum without one measured value (every cell empty or nan) is
    // read as it is, for the fit to say "no data" of it among others; false
    // refuses it as no data.
    bool acceptNoData = false;
    // The values are to be fitted, so a table of point samples needs
    // kMinimumMeasuredSamples of them. A reader that only lays a spectrum on
    // the grid (a soil's) clears it and words its own rule.
    bool forFit = true;
};

// "leaf.csv: no data: ...": the refusal of a spectrum without one measured value.
std::string noDataText(const std::string& where);

// Reads one spectrum from a file; throws MeasuredSpectrumError.
MeasuredSpectrum readMeasuredSpectrum(const std::string& path, const SpectrumReadOptions& options);

// The same from an open stream; name stands for it in messages.
MeasuredSpectrum parseMeasuredSpectrum(std::istream& stream, const std::string& name,
                                       const SpectrumReadOptions& options);

// One spectrum from arrays of equal length (Python): wavelengths in nm,
// strictly increasing; any of the value arrays may be empty for "not given";
// NaN values are skipped. Throws MeasuredSpectrumError naming `name` and the
// index of a bad value.
struct SpectrumArrays {
    std::span<const double> wavelength;
    std::span<const double> reflectance;
    std::span<const double> transmittance;
    std::span<const double> sigmaReflectance;
    std::span<const double> sigmaTransmittance;
    std::span<const double> fwhm = {};  // nm, of each wavelength's band; empty: none
};
MeasuredSpectrum spectrumFromArrays(const SpectrumArrays& arrays, const std::string& name,
                                    const SpectrumReadOptions& options);

// A wide table of many spectra, one a row, as foliara-cli batch writes it:
// columns R_<nm> and/or T_<nm> (any wavelengths, increasing; point samples,
// or Gaussian bands with options.fwhm), or with options.bands R_<band> and
// T_<band> of its bands (any order), Rinf_ columns ignored, every other
// column carried through unchanged. Read a
// chunk at a time so that any number of rows fits in memory.
struct SpectrumRow {
    MeasuredSpectrum spectrum;
    std::size_t row = 0;                // 1 for the first row after the header
    std::vector<std::string> carried;   // the carried cells, in carriedColumns() order
    // Why the row's cells were refused ("rows.csv line 5, column R_450: ..."),
    // a row that is no spectrum; empty for a spectrum.
    std::string refusal;
};

class SpectrumRowsReader {
public:
    // Reads the header; throws MeasuredSpectrumError.
    SpectrumRowsReader(std::istream& stream, std::string name, SpectrumReadOptions options);

    const std::vector<std::string>& carriedColumns() const { return carriedNames_; }

    // Replaces rows by up to `count` rows; empty at the end of the table.
    // A row whose cells are refused comes with its refusal, so that it stops
    // no other; a line that cannot be read throws MeasuredSpectrumError.
    void readChunk(std::size_t count, std::vector<SpectrumRow>& rows);

    std::size_t bytesRead() const { return lines_.bytesRead(); }

private:
    bool nextLine(std::string& line);
    SpectrumRow parseRow(const std::string& line);

    BoundedLineReader lines_;
    std::string name_;
    SpectrumReadOptions options_;
    char separator_ = ',';
    std::vector<int> roles_;  // per cell: 0 carried, 1 R, 2 T, 3 ignored
    struct SpectralColumn {
        int quantity;      // 0 R, 1 T
        std::size_t band;  // in bands_; bands_->size() for a wavelength outside the grid
        double nm;         // its wavelength, or its band's centre
    };
    std::vector<SpectralColumn> spectral_;   // the R_ and T_ cells, in cell order
    std::vector<std::size_t> byWavelength_;  // spectral_ in increasing nm
    std::shared_ptr<const BandSet> bands_;   // of every row
    bool present_[2] = {false, false};
    std::vector<std::string> carriedNames_;
    std::size_t lineNumber_ = 0;
    std::size_t rowNumber_ = 0;
};

}  // namespace foliara
