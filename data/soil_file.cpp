/*
 * Turns a measured spectrum, read from a file or handed over as arrays, into soil reflectance on
 * the model's grid. Both public functions wrap their own way of reading in a callable and pass it
 * to soilFrom, which supplies the read options, rewords range refusals and hands the spectrum to
 * soilOnGrid for the remaining checks. A value out of range can thus be stopped at two points: by
 * the reader's wider limits, or afterwards by the strict test for 0 to 1.
 */
#include "data/soil_file.h"

#include <cmath>
#include <string>

#include "model/leaf_parameters.h"
#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara {
namespace {

SpectrumReadOptions soilReadOptions() {
    SpectrumReadOptions options;
    options.percentHint = "";
    options.forFit = false;
    return options;
}

std::string nmText(double nm) { return generalText(nm) + " nm"; }

std::string noReflectanceText(const std::string& value) {
    return value + " is no reflectance (a fraction from 0 to 1)";
}

// A refusal of the reader's range, worded for a soil: the reader takes a
// little below 0 and above 1 as measured (a leaf's), a soil takes neither.
MeasuredSpectrumError soilCellRefusal(const MeasuredSpectrumError& e) {
    const ErrorPlace& place = e.place();
    std::string where = place.file + (place.line > 0 ? " line " + std::to_string(place.line) + ", column "
                                                     : std::string(": ")) + place.column;
    std::string message = where + ": " + noReflectanceText(quotedInput(e.cell));
    double value = 0;
    // The hint needs a cell that parses and is at most 100: 45 gets it, while 450 does not, since
    // dividing by 100 would still leave 4.5.
    if (e.rule == CellRule::AboveRange && parseNumber(e.cell, value) && value <= 100)
        message += "; the values look like percentages: divide them by 100";
    return {message, e.rule, place, e.cell, false};
}

SampleArray soilOnGrid(const MeasuredSpectrum& spectrum, const std::string& name) {
    if (!spectrum.reflectance.present)
        throw MeasuredSpectrumError{name + ": no reflectance column (reflectance, R or refl): a soil is its reflectance"};
    const BandSet& bands = *spectrum.bands;
    const std::vector<double>& measured = spectrum.bandReflectance.value;
    int count = 0;
    for (std::size_t b = 0; b < measured.size(); ++b) {
        // NaN stands for a band without a value. Both range comparisons below are false for NaN,
        // so without this skip it would pass them and count towards the minimum.
        if (std::isnan(measured[b])) continue;
        ++count;
        if (measured[b] < 0 || measured[b] > 1)
            throw MeasuredSpectrumError{name + ": at " + nmText(bands.bands[b].centerNm) + ", " +
                                        noReflectanceText(generalText(measured[b]))};
    }
    if (count < kMinimumSoilWavelengths)
        throw MeasuredSpectrumError{name + ": " + std::to_string(count) + " wavelength" + (count == 1 ? "" : "s") +
                                    " with a reflectance inside 400 to 2500 nm; a soil spectrum needs at least " +
                                    std::to_string(kMinimumSoilWavelengths)};
    const double first = wavelengthOf(0), last = wavelengthOf(kSampleCount - 1);
    // Either end may fall short, or both: a spectrum from 450 to 2400 nm gives "400 nm to 450 nm
    // and 2400 nm to 2500 nm".
    std::string missing;
    if (spectrum.firstWavelength > first) missing = nmText(first) + " to " + nmText(spectrum.firstWavelength);
    if (spectrum.lastWavelength < last)
        missing += (missing.empty() ? "" : " and ") + nmText(spectrum.lastWavelength) + " to " + nmText(last);
    if (!missing.empty())
        throw MeasuredSpectrumError{name + ": the reflectance reaches from " + nmText(spectrum.firstWavelength) +
                                    " to " + nmText(spectrum.lastWavelength) +
                                    "; a soil is needed from 400 to 2500 nm, and " + missing + " is missing"};
    return spectrum.reflectance.value;
}

template <class Read>
SampleArray soilFrom(const Read& read, const std::string& name) {
    MeasuredSpectrum spectrum;
    try {
        spectrum = read(soilReadOptions());
    } catch (const MeasuredSpectrumError& e) {
        // Only the two range refusals are reworded; the bare throw passes other errors on
        // unchanged, with their own place and text.
        if (e.rule == CellRule::AboveRange || e.rule == CellRule::BelowRange) throw soilCellRefusal(e);
        throw;
    }
    return soilOnGrid(spectrum, name);
}

}  // namespace

SampleArray readSoilSpectrum(const std::string& path) {
    return soilFrom([&](const SpectrumReadOptions& options) { return readMeasuredSpectrum(path, options); }, path);
}

SampleArray soilFromArrays(std::span<const double> wavelength, std::span<const double> reflectance,
                           const std::string& name) {
    return soilFrom(
        [&](const SpectrumReadOptions& options) {
            SpectrumArrays arrays;
            arrays.wavelength = wavelength;
            arrays.reflectance = reflectance;
            return spectrumFromArrays(arrays, name, options);
        },
        name);
}

}  // namespace foliara
