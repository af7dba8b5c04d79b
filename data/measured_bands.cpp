/*
 * Places the rows of a measured spectrum on spectral bands. setMeasuredBands either matches the
 * rows to a band set given in the options or builds a set from the rows themselves, Gaussian bands
 * where widths are known and point samples otherwise. Both ways fill the reflectance and
 * transmittance series with one entry per band, NaN standing for no measurement, and attach the
 * set last. Spectra with too few point samples for a fit are refused, once on the rows and once on
 * the bands kept.
 */
#include "data/measured_bands.h"

#include <cmath>
#include <limits>

#include "data/tables/shipped_sensors.h"
#include "model/leaf_parameters.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One of the two quantities is enough; rows with neither are skipped by the callers.
bool measured(const MeasuredRows& rows, std::size_t k) {
    return !std::isnan(rows.reflectance[k]) || !std::isnan(rows.transmittance[k]);
}

std::string lineOf(const std::string& name, std::size_t line) {
    return line == 0 ? name : name + " line " + std::to_string(line);
}

// The band of `set` whose centre lies nearest nm, within half its width (a
// point sample's within 0.5 nm); set.size() for none.
std::size_t nearestBand(const BandSet& set, double nm) {
    std::size_t best = set.size();
    double distance = std::numeric_limits<double>::infinity();
    for (std::size_t b = 0; b < set.size(); ++b) {
        double d = std::abs(set.bands[b].centerNm - nm);
        double reach = std::max(set.bands[b].fwhmNm / 2, 0.5);
        // The strict comparison gives a tie to the earlier band. With centres 500 and 510 nm and
        // FWHM 20, a row at 505 is 5 from both, within the reach of 10, and goes to 500; with FWHM
        // 8 the reach is 4 and it matches none.
        if (d <= reach && d < distance) best = b, distance = d;
    }
    return best;
}

void resizeSeries(MeasuredSpectrum& spectrum, std::size_t bands) {
    for (BandSeries* series : {&spectrum.bandReflectance, &spectrum.bandTransmittance}) {
        // Everything starts as NaN, so a band that no row reaches stays unmeasured instead of
        // reading as zero.
        series->value.assign(bands, kNaN);
        series->sigma.assign(bands, kNaN);
    }
}

void setValues(MeasuredSpectrum& spectrum, std::size_t b, const MeasuredRows& rows, std::size_t k) {
    spectrum.bandReflectance.value[b] = rows.reflectance[k];
    spectrum.bandReflectance.sigma[b] = rows.sigmaR[k];
    spectrum.bandTransmittance.value[b] = rows.transmittance[k];
    spectrum.bandTransmittance.sigma[b] = rows.sigmaT[k];
}

// Each row's band of a given set, each band at most once.
void matchRowsToBands(MeasuredSpectrum& spectrum, const MeasuredRows& rows,
                      std::shared_ptr<const BandSet> set, const std::string& name) {
    resizeSeries(spectrum, set->size());
    // The number of rows serves as the mark for a band not yet taken, being no valid row index.
    std::vector<std::size_t> rowOfBand(set->size(), rows.wavelength.size());
    for (std::size_t k = 0; k < rows.wavelength.size(); ++k) {
        if (!measured(rows, k)) continue;
        std::size_t b = nearestBand(*set, rows.wavelength[k]);
        if (b == set->size())
            throw MeasuredSpectrumError{lineOf(name, rows.line[k]) + ": " + shortestText(rows.wavelength[k]) +
                                        " nm is no band centre of " + set->source +
                                        " (each row's wavelength must lie within half a FWHM of its band's centre)" +
                                        unshippedBandsNote(set->source)};
        if (rowOfBand[b] != rows.wavelength.size())
            throw MeasuredSpectrumError{lineOf(name, rows.line[k]) + ": band " + set->bands[b].name + " of " +
                                        set->source + " is given twice (also on line " +
                                        std::to_string(rows.line[rowOfBand[b]]) + ")"};
        rowOfBand[b] = k;
        setValues(spectrum, b, rows, k);
    }
    // Attached after the loop, which still uses the set; a refused row thus leaves the spectrum
    // without bands.
    spectrum.bands = std::move(set);
}

MeasuredSpectrumError tooSparse(const std::string& where, std::size_t count) {
    return MeasuredSpectrumError(
        where + ": " + std::to_string(count) + " measured wavelength" + (count == 1 ? "" : "s") +
        " inside 400 to 2500 nm: too sparse to fit as samples of the spectrum, which needs at least " +
        std::to_string(kMinimumMeasuredSamples) +
        "; the bands of a multispectral sensor are fitted as bands, given their widths or the sensor");
}

MeasuredSpectrumError noData(const std::string& where) { return MeasuredSpectrumError(noDataText(where)); }

}  // namespace

BandSet centredBandSet(std::span<const double> nm, std::span<const double> fwhm, const std::string& source) {
    std::vector<BandCentre> centres;
    // fwhm needs an entry for each wavelength. The name matters: setMeasuredBands finds the row of
    // a band by this same text.
    for (std::size_t k = 0; k < nm.size(); ++k) centres.push_back({shortestText(nm[k]), nm[k], fwhm[k]});
    return gaussianBandSet(centres, source);
}

std::string noDataText(const std::string& where) {
    return where + ": no data: not one measured reflectance or transmittance value";
}

void requireEnoughPointSamples(const MeasuredSpectrum& spectrum, const std::string& where,
                               const SpectrumReadOptions& options) {
    if (!hasMeasuredValues(spectrum)) {
        if (options.acceptNoData) return;
        throw noData(where);
    }
    // The minimum applies to point samples alone; a sensor with a few wide bands passes.
    if (!options.forFit || !spectrum.bands || spectrum.bands->shape != BandShape::PointSamples) return;
    std::size_t count = 0;
    for (std::size_t b = 0; b < spectrum.bands->size(); ++b)
        if (!std::isnan(spectrum.bandReflectance.value[b]) || !std::isnan(spectrum.bandTransmittance.value[b]))
            ++count;
    if (count < static_cast<std::size_t>(kMinimumMeasuredSamples)) throw tooSparse(where, count);
}

void setMeasuredBands(MeasuredSpectrum& spectrum, const MeasuredRows& rows, const SpectrumReadOptions& options,
                      const std::string& name) {
    spectrum.bands.reset();
    spectrum.bandReflectance = spectrum.bandTransmittance = {};
    bool any = false;
    for (std::size_t k = 0; k < rows.wavelength.size(); ++k) any = any || measured(rows, k);
    if (!any) {
        if (options.acceptNoData) return;
        throw noData(name);
    }
    // A given set takes precedence over widths, whether from the options or from the rows.
    if (options.bands) {
        matchRowsToBands(spectrum, rows, options.bands, name);
        return;
    }
    // A single row with a width turns the whole spectrum into Gaussian bands. If only the row at
    // 510 nm of 500, 510 and 520 has one and options.fwhm is 0, the measured row at 500 is then
    // refused for lacking its own.
    bool widths = options.fwhm > 0;
    for (std::size_t k = 0; k < rows.wavelength.size(); ++k) widths = widths || !std::isnan(rows.fwhm[k]);
    // Point samples outside the grid are no measurement the model can meet.
    std::vector<std::size_t> used;
    for (std::size_t k = 0; k < rows.wavelength.size(); ++k)
        if (measured(rows, k) && (widths || (rows.wavelength[k] >= kFirstWavelength &&
                                             rows.wavelength[k] <= wavelengthOf(kSampleCount - 1))))
            used.push_back(k);
    std::vector<double> nm;
    for (std::size_t k : used) nm.push_back(rows.wavelength[k]);
    if (options.forFit && !widths && used.size() < static_cast<std::size_t>(kMinimumMeasuredSamples))
        throw tooSparse(name, used.size());
    BandSet set;
    try {
        if (widths) {
            std::vector<double> fwhm;
            for (std::size_t k : used) {
                // A width from the options overrides the row's own.
                fwhm.push_back(options.fwhm > 0 ? options.fwhm : rows.fwhm[k]);
                if (std::isnan(fwhm.back()))
                    throw MeasuredSpectrumError{lineOf(name, rows.line[k]) + ": no FWHM for " +
                                                shortestText(rows.wavelength[k]) + " nm"};
            }
            set = centredBandSet(nm, fwhm, name);
        } else {
            set = pointBandSet(nm, name);
        }
    } catch (const BandSetError& error) {
        throw MeasuredSpectrumError{name + ": " + error.what()};
    }
    // The rows of the bands kept, in order: a refused band is a row left out.
    resizeSeries(spectrum, set.size());
    // b moves on only when a row matches, which relies on the set keeping the rows' order. For
    // rows 390, 500 and 510 with bands 500 and 510 kept, 390 differs from "500" and is passed
    // over, then 500 fills band 0 and 510 band 1.
    std::size_t b = 0;
    for (std::size_t k : used)
        if (b < set.size() && set.bands[b].name == shortestText(rows.wavelength[k])) setValues(spectrum, b++, rows, k);
    spectrum.bands = std::make_shared<const BandSet>(std::move(set));
    // Checked again because building the set may have dropped rows that the earlier count
    // included.
    requireEnoughPointSamples(spectrum, name, options);
}

}  // namespace foliara
