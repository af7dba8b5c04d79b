/*
 * Fits a raster cube pixel by pixel and writes the results as a map. fitCube opens the cube and
 * its optional companions, checks that they lie on one grid, settles bands and scale, and only
 * then creates the map. Each tile is read on one thread, its pixels are fitted on several, and the
 * finished tile is written on one again. Every pixel has its own row of output, so apart from a
 * progress count the threads share only the tallies and first refusal in PixelCounts. The map is
 * committed after the last tile, provided at least one pixel was fitted.
 */
#include "cli/cube_fit.h"

#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include "cli/band_option.h"
#include "cli/commands.h"
#include "cli/option_words.h"
#include "cli/progress_bar.h"
#include "cli/raster_driver.h"
#include "cli/raster_output.h"
#include "data/raster_bands.h"
#include "report/pixel_status.h"
#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

// Marks a map value that does not exist; the status band says why.
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
// A tile of the cube in memory at a time: its pixels keep every core busy,
// and 256 is the tile of the maps written, so that each is written once.
constexpr int kTile = 256;
// A reflectance or transmittance above this is no leaf's, even with noise:
// a pixel that has one is refused. Values below -kNoiseBelowZero are a
// sensor's noise at a dark band and are left out of that pixel's fit.
constexpr double kLargestFraction = 1.05;
constexpr double kNoiseBelowZero = 0.05;

// The reader reports failure by an empty pointer and a text; here that becomes a FileError, so the
// command ends with exit status 1.
std::unique_ptr<RasterReader> openRaster(const std::string& path) {
    RasterOpened opened = rasterDriver().open(path);
    if (!opened.reader) throw FileError{{opened.error}};
    return std::move(opened.reader);
}

// A scale from the user wins over the cube's own metadata, and 1 is the fallback.
double scaleOf(const CubeFitInputs& inputs, const RasterInfo& info) {
    if (inputs.scale > 0) return inputs.scale;
    double own = 0;
    if (std::string item = info.item("reflectance_scale_factor"); !item.empty())
        own = std::strtod(item.c_str(), nullptr);
    // strtod gives 0 for text that is no number, so an item such as "none" ends as 1, as do
    // negative, infinite and NaN values. The result is therefore positive whichever way it was
    // found, and can be divided by.
    return own > 0 && std::isfinite(own) ? own : 1;
}

// The second cube must lie on the first's pixels and bands.
void requireSameGrid(const RasterInfo& cube, const RasterInfo& other, const char* option,
                     bool bands) {
    if (other.width != cube.width || other.height != cube.height)
        throw UsageError{std::string(option) + " " + other.path + " is " +
                         std::to_string(other.width) + " x " + std::to_string(other.height) +
                         " pixels, where " + cube.path + " is " + std::to_string(cube.width) +
                         " x " + std::to_string(cube.height)};
    // With `bands` false only the size counts: a mask or an angles raster has bands of its own
    // meaning. The counts are compared before the wavelengths.
    if (bands && (other.bands.size() != cube.bands.size() || !sameWavelengths(cube, other)))
        throw UsageError{std::string(option) + " " + other.path + " has other bands than " +
                         cube.path + " (" + std::to_string(other.bands.size()) + " against " +
                         std::to_string(cube.bands.size()) + ", or other wavelengths)"};
}

RasterLayout mapLayout(const MapContent& content, const RasterInfo& cube,
                       const CubeFitInputs& inputs) {
    RasterLayout layout;
    layout.title =
        "FOLIARA parameter map of " + std::filesystem::path(inputs.cube).filename().string();
    layout.width = cube.width;
    layout.height = cube.height;
    layout.georeference = cube.georeference;
    layout.bands = content.bands;
    // The status band comes last, after the content's bands; fitCube relies on this when it writes
    // the status to row[out - 1].
    layout.bands.push_back(mapBand(pixelStatusDescription(), ""));
    layout.metadata = content.metadata;
    layout.metadata.emplace_back("source_image",
                                 std::filesystem::path(inputs.cube).filename().string());
    layout.metadata.emplace_back("status_codes", pixelStatusDescription());
    return layout;
}

enum class PixelKind { Fit, NoData, Refused };

// Fills one quantity's band series; what the pixel is.
PixelKind bandValues(const float* values, const CubeBands& cube, double scale,
                     std::vector<double>& out) {
    // Every band starts as NaN, so a band skipped below stays marked as without a value. The
    // vector is reused from pixel to pixel, and this also wipes the previous pixel's numbers.
    out.assign(cube.set->size(), std::numeric_limits<double>::quiet_NaN());
    // Null stands for a quantity that has no cube; its series is still sized and all NaN.
    if (!values) return PixelKind::NoData;
    bool any = false;
    for (std::size_t b = 0; b < out.size(); ++b) {
        // Position b in the band set is not position b in the raster, since bands may be left out;
        // rasterBand translates.
        float stored = values[cube.rasterBand[b]];
        if (std::isnan(stored)) continue;
        double v = stored / scale;
        // One impossible value refuses the whole pixel. With a scale of 10000, a stored 10400 is
        // 1.04 and kept, while 10800 is 1.08 and refused. `out` is then only partly filled and
        // must not be used.
        if (!std::isfinite(v) || v > kLargestFraction) return PixelKind::Refused;
        // Set before the noise test, so a pixel whose values all lie below -0.05 still counts as
        // Fit and reaches the fit with NaN in every band.
        any = true;
        if (v >= -kNoiseBelowZero) out[b] = v;
    }
    return any ? PixelKind::Fit : PixelKind::NoData;
}

// The median of the finite values of the pixels kept: what tells a cube
// stored as integers from one of fractions.
double medianValue(const std::vector<float>& values, const std::vector<bool>& keep,
                   std::size_t bands) {
    std::vector<float> finite;
    for (std::size_t p = 0; p < keep.size(); ++p)
        if (keep[p])
            for (std::size_t b = 0; b < bands; b += 7)  // a sample of the bands suffices
                if (std::isfinite(values[p * bands + b])) finite.push_back(values[p * bands + b]);
    // NaN tells the caller that these pixels say nothing about the scale, so it can ask again with
    // the next tile.
    if (finite.empty()) return std::numeric_limits<double>::quiet_NaN();
    // Only the middle element has to be in its sorted place, which spares a full sort. For an even
    // count it is the upper of the two middle values: index 2 of 4.
    std::nth_element(finite.begin(), finite.begin() + finite.size() / 2, finite.end());
    return finite[finite.size() / 2];
}

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// Compares a typical value with what a leaf can have. A median of 3200 with scale 1 is far above
// 1.05 and asks for --scale; a median of 0.32 with scale 10000 gives 0.000032 and suggests that
// the cube holds fractions already.
void refuseWrongScale(double median, double scale, const RasterInfo& info) {
    if (std::isnan(median)) return;
    const double fraction = median / scale;
    if (fraction > kLargestFraction)
        throw UsageError{
            info.path + ": its values are no fractions (their median is " + shortNumber(fraction) +
            (scale == 1 ? "" : " after dividing by " + shortNumber(scale)) + "): give --scale, " +
            (info.integerValues ? "such as --scale 10000 for a cube stored as integers"
                                : "such as --scale 100 for percentages")};
    // The lower bound applies only where a scale above 1 was used: without one, small values may
    // simply be a dark image.
    if (fraction < 1e-3 && scale > 1)
        throw UsageError{info.path + ": its values divided by " + shortNumber(scale) +
                         " are far below any leaf's (median " + shortNumber(fraction) +
                         "): is --scale right, or is the cube stored as fractions already?"};
}

// The pixel's place in the whole cube, row by row.
std::size_t pixelIndex(const RasterWindow& window, std::size_t pixel, int width) {
    // `pixel` counts row by row inside the window, so the window's own width splits it, not the
    // cube's. In a 256 wide window at x 256, y 256 of a cube 1000 wide, pixel 257 is row 1, column
    // 1 of the window, and gives 257 * 1000 + 257 = 257257.
    const auto w = static_cast<std::size_t>(window.width);
    return (static_cast<std::size_t>(window.y) + pixel / w) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(window.x) + pixel % w;
}

// Tallies shared by all threads. Each pixel raises exactly one of the three counters, so at the
// end they add up to the cube's pixels.
struct PixelCounts {
    std::atomic<std::size_t> fitted{0}, noData{0}, refused{0};
    // The first refused pixel, in the order of the tiles, and why: what a
    // user needs to mend the rest.
    std::size_t firstRefused = std::numeric_limits<std::size_t>::max();
    std::string why;

    // The lowest whole-cube index wins, whichever thread reports first, so the message does not
    // vary with scheduling. Index and reason change together inside the critical section, or one
    // pixel's place could be paired with another's reason.
    void refuse(std::size_t index, const std::string& reason) {
#pragma omp critical(foliara_first_refused)
        if (index < firstRefused) firstRefused = index, why = reason;
    }
    // Undoes pixelIndex with the cube's width: 257257 in a cube 1000 wide is x 257, y 257. It
    // takes no lock, so call it only after the threads have joined.
    std::string first(int width) const {
        if (why.empty()) return {};
        return "; the first at pixel (x " +
               std::to_string(firstRefused % static_cast<std::size_t>(width)) + ", y " +
               std::to_string(firstRefused / static_cast<std::size_t>(width)) + "): " + why;
    }
};

}  // namespace

RasterBand mapBand(std::string name, std::string unit) {
    return {std::move(name), std::move(unit), {}, {}, {}, false};
}

void fitCube(const CubeFitInputs& inputs, const MapContent& content, const PixelFit& fitPixel) {
    const RasterFormat format = rasterFormatOf(inputs.output);
    std::unique_ptr<RasterReader> cube = openRaster(inputs.cube);
    const RasterInfo& info = cube->info();
    // A pointer left null means the option was not given; the loop below tests these pointers
    // rather than the paths.
    std::unique_ptr<RasterReader> transmittance, mask, angles;
    if (!inputs.transmittance.empty()) {
        transmittance = openRaster(inputs.transmittance);
        requireSameGrid(info, transmittance->info(), "--transmittance", true);
    }
    if (!inputs.mask.empty()) {
        mask = openRaster(inputs.mask);
        requireSameGrid(info, mask->info(), "--mask", false);
    }
    if (!inputs.angles.empty()) {
        angles = openRaster(inputs.angles);
        requireSameGrid(info, angles->info(), "--angles", false);
    }
    const CubeBands bands = inputs.bands.empty()
                                ? cubeBands(info, "--bands")
                                : cubeBandsOf(info, bandSetOption(inputs.bands, "fit"));
    const double scale = scaleOf(inputs, info);
    if (bands.leftOut > 0 && !inputs.quiet)
        std::fprintf(
            stderr,
            "foliara-cli fit: %zu of the %zu bands of %s are left out (marked bad, without "
            "a wavelength, or outside 400 to 2500 nm)\n",
            bands.leftOut, info.bands.size(), terminalText(info.path).c_str());

    // Values per pixel in a map row: the content's bands and the status. It must agree with the
    // bands mapLayout declares.
    const std::size_t out = content.bands.size() + 1;
    // Created after the inputs are opened and matched, so that a mismatch ends the command before
    // any output is begun.
    RasterOutput map(inputs.output, format, mapLayout(content, info, inputs));

    const std::size_t total =
        static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
    const bool showProgress = !inputs.quiet && isatty(STDERR_FILENO);
    ProgressBar progress(showProgress, total);
    const auto started = std::chrono::steady_clock::now();
    PixelCounts counts;
    std::atomic<std::size_t> done{0};
    // Stays false while tiles hold no usable value, as at a masked border, so the check falls to
    // the first tile that has some.
    bool scaleChecked = false;
    const std::size_t cubeBandCount = info.bands.size();
    // Without a thread count this takes the number of processors, which OMP_NUM_THREADS does not
    // change.
    const int threads = inputs.threads > 0 ? inputs.threads : omp_get_num_procs();

    // Declared outside the loops so that tiles reuse the same memory.
    std::vector<float> r, t, m, a, values;
    std::vector<bool> valid, tValid, mValid, aValid;
    const std::size_t angleBands = angles ? angles->info().bands.size() : 0;
    for (int y = 0; y < info.height; y += kTile)
        for (int x = 0; x < info.width; x += kTile) {
            // Tiles at the right and lower edges are cut short: a width of 600 gives 256, 256 and
            // 88.
            const RasterWindow window{x, y, std::min(kTile, info.width - x),
                                      std::min(kTile, info.height - y)};
            // Reading stays outside the parallel region, where a failure can be thrown as usual;
            // an exception may not leave an OpenMP region.
            if (std::string error = cube->read(window, r, valid); !error.empty())
                throw FileError{{error}};
            if (transmittance)
                if (std::string error = transmittance->read(window, t, tValid); !error.empty())
                    throw FileError{{error}};
            if (mask) {
                if (std::string error = mask->read(window, m, mValid); !error.empty())
                    throw FileError{{error}};
                // Only the mask's first band decides, and maskBands is the step from pixel to
                // pixel. Zero, NaN and the mask's own no-data all leave a pixel out.
                const std::size_t maskBands = mask->info().bands.size();
                for (std::size_t p = 0; p < window.pixels(); ++p)
                    valid[p] = valid[p] && mValid[p] && std::isfinite(m[p * maskBands]) &&
                               m[p * maskBands] != 0;
            }
            if (angles) {
                if (std::string error = angles->read(window, a, aValid); !error.empty())
                    throw FileError{{error}};
                for (std::size_t p = 0; p < window.pixels(); ++p) valid[p] = valid[p] && aValid[p];
            }
            // Runs after mask and angles have narrowed `valid`, so that pixels left out do not
            // sway the median.
            if (!scaleChecked) {
                double median = medianValue(r, valid, cubeBandCount);
                refuseWrongScale(median, scale, info);
                scaleChecked = !std::isnan(median);
            }
            // Starts the tile as NaN, so pixels that are never fitted need no clearing.
            values.assign(window.pixels() * out, kNoValue);
            const auto pixels = static_cast<std::ptrdiff_t>(window.pixels());
#pragma omp parallel num_threads(threads)
            {
                // One spectrum a thread, refilled for each pixel, which avoids allocating its
                // vectors anew every time.
                MeasuredSpectrum spectrum;
                spectrum.source = info.path;
                spectrum.bands = bands.set;
                spectrum.reflectance.present = true;
                spectrum.transmittance.present = transmittance != nullptr;
#pragma omp for schedule(dynamic, 16)
                // Small chunks are handed out on demand because pixels differ greatly in cost: one
                // without data is done at once, while another needs a whole fit.
                for (std::ptrdiff_t p = 0; p < pixels; ++p) {
                    const auto pixel = static_cast<std::size_t>(p);
                    float* row = values.data() + pixel * out;
                    PixelKind kind = PixelKind::NoData;
                    if (valid[pixel] && (!transmittance || tValid[pixel])) {
                        kind = bandValues(r.data() + pixel * cubeBandCount, bands, scale,
                                          spectrum.bandReflectance.value);
                        PixelKind tKind =
                            bandValues(transmittance ? t.data() + pixel * cubeBandCount : nullptr,
                                       bands, scale, spectrum.bandTransmittance.value);
                        // Either quantity alone is enough to fit, so missing reflectance defers to
                        // transmittance. Otherwise transmittance matters only when refused: Fit
                        // with NoData stays Fit, Fit with Refused becomes Refused.
                        if (kind == PixelKind::NoData)
                            kind = tKind;
                        else if (tKind == PixelKind::Refused)
                            kind = tKind;
                        spectrum.bandReflectance.sigma.assign(bands.set->size(), std::nan(""));
                        spectrum.bandTransmittance.sigma.assign(bands.set->size(), std::nan(""));
                        if (kind == PixelKind::Refused)
                            counts.refuse(
                                pixelIndex(window, pixel, info.width),
                                "a value above " + shortNumber(kLargestFraction) +
                                    " or not finite, which no leaf has (after dividing by " +
                                    shortNumber(scale) + ")");
                    }
                    FitStatus status = FitStatus::NoData;
                    if (kind == PixelKind::Fit) {
                        try {
                            status = fitPixel(spectrum,
                                              angles ? a.data() + pixel * angleBands : nullptr,
                                              row);
                            // The fit itself may find nothing to work with; the pixel is then
                            // counted as without data.
                            if (status == FitStatus::NoData) kind = PixelKind::NoData;
                        } catch (const FitSettingsError& e) {
                            // Caught inside the loop body, both because the exception must not
                            // leave the parallel region and so that the other pixels go on.
                            kind = PixelKind::Refused;
                            counts.refuse(pixelIndex(window, pixel, info.width),
                                          fitRefusal(e, commandLineWords()));
                        } catch (const PixelRefusal& e) {
                            kind = PixelKind::Refused;
                            counts.refuse(pixelIndex(window, pixel, info.width), e.reason);
                        }
                        // The fit may have filled part of the row before it gave up. The status is
                        // written after this, or it would be wiped too.
                        if (kind != PixelKind::Fit) std::fill(row, row + out, kNoValue);
                    }
                    if (kind == PixelKind::Fit) {
                        row[out - 1] = static_cast<float>(pixelStatusCode(status));
                        ++counts.fitted;
                    } else {
                        row[out - 1] = static_cast<float>(pixelStatusCode(
                            kind == PixelKind::NoData ? FitStatus::NoData : FitStatus::Refused));
                        ++(kind == PixelKind::NoData ? counts.noData : counts.refused);
                    }
                    std::size_t finished = ++done;
                    // Only one thread draws, so lines do not mix; `finished` still counts the
                    // pixels of all threads and earlier tiles.
                    if (omp_get_thread_num() == 0 && showProgress) {
                        double seconds = std::chrono::duration<double>(
                                             std::chrono::steady_clock::now() - started)
                                             .count();
                        std::string noun =
                            "pixels, " +
                            std::to_string(static_cast<long>(static_cast<double>(finished) /
                                                             std::max(seconds, 1e-3))) +
                            "/s";
                        progress.show(finished, finished, noun.c_str());
                    }
                }
            }
            // The parallel region ends with a barrier, so every row of the tile is complete here
            // and the writer is used by one thread only.
            map.write(window, values);
        }
    progress.clear();
    // Thrown before the commit, so a run without a single fitted pixel puts no map in place.
    if (counts.fitted == 0)
        throw UsageError{"no pixel of " + info.path + " could be fitted (" +
                         std::to_string(counts.noData) + " without data, " +
                         std::to_string(counts.refused) + " refused" + counts.first(info.width) +
                         "): no map written"};
    map.commit();
    // Masked pixels are the common case; refused ones are what a user must hear of.
    if (counts.refused > 0)
        std::fprintf(stderr,
                     "foliara-cli fit: %zu of %zu pixels were refused (status %d in the map)%s\n",
                     counts.refused.load(), total, pixelStatusCode(FitStatus::Refused),
                     terminalText(counts.first(info.width)).c_str());
    // The rate covers all pixels of the cube, those without data included, so a heavily masked
    // cube shows a higher figure than its fits alone would.
    if (!inputs.quiet) {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(
            stderr,
            "Fitted %zu of %zu pixels into %s (%zu without data, %zu not fitted; %.0f pixels/s)\n",
            counts.fitted.load(), total, terminalText(inputs.output).c_str(), counts.noData.load(),
            counts.refused.load(), static_cast<double>(total) / std::max(seconds, 1e-3));
    }
}

}  // namespace foliara::cli
