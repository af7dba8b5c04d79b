/*
 * Turns descriptions of spectral bands into sparse rows of weights over the 400 to 2500 nm grid,
 * and applies those rows to spectra. Gaussian and tabulated responses are integrated against the
 * grid's interpolation hats, checked for the share lost outside the grid, then trimmed and scaled
 * to sum 1. Point wavelengths become one or two interpolation weights directly. Two kinds of
 * failure run side by side: a band that reaches too far outside is recorded as refused while the
 * others go on, whereas malformed input throws BandSetError and ends the whole set.
 */
#include "model/band_set.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "model/leaf_parameters.h"

namespace foliara {
namespace {

constexpr double kGridFirst = kFirstWavelength;
constexpr double kGridLast = wavelengthOf(kSampleCount - 1);
constexpr double kStep = kWavelengthStep;

// The response of a Gaussian falls below 1e-19 of its peak beyond this many
// FWHM from the centre: no double of a band value can feel it.
constexpr double kGaussianReach = 4;

std::string nmText(double nm) { return shortestText(nm) + " nm"; }

void requireUniqueNames(std::span<const std::string> names) {
    std::set<std::string> seen;
    for (const std::string& name : names)
        if (!seen.insert(name).second) throw BandSetError{"band " + name + " is given twice"};
}

// Thrown by a band's builder, caught by its set's: the band is left out.
struct OutsideGrid {
    std::string reason;
};

// The comparison is negated so that a NaN share is refused too. The message rounds to a tenth of a
// percent: a share of 0.0237 gives round(23.7) / 10 = 2.4.
void requireInsideShare(const std::string& name, double outsideShare) {
    if (!(outsideShare <= kLargestResponseOutsideGrid))
        throw OutsideGrid{"band " + name + " has " + shortestText(std::round(outsideShare * 1000) / 10) +
                          " % of its response outside 400 to 2500 nm (at most 1 % may lie outside)"};
}

// Only OutsideGrid is caught here. A BandSetError from `build` passes through and abandons the
// set, so a builder chooses between the two outcomes by the type it throws.
template <class Build>
void addBand(BandSet& set, const std::string& name, Build build) {
    try {
        set.bands.push_back(build());
    } catch (const OutsideGrid& outside) {
        set.refused.push_back({name, outside.reason});
    }
}

void requireSomeBand(const BandSet& set) {
    if (set.bands.empty())
        throw BandSetError{set.refused.empty() ? "no band given"
                                               : "no band is left: " + set.refused.front().reason};
}

// Drops the weights at both ends of a run that no band value can feel, and
// scales the rest to sum 1.
void normalise(Band& band) {
    // Needs at least one positive weight. The limit is relative to the largest weight, so the
    // unscaled integrals can come in at any magnitude.
    double largest = *std::max_element(band.weights.begin(), band.weights.end());
    auto feels = [&](double w) { return w > largest * 1e-17; };
    auto begin = std::find_if(band.weights.begin(), band.weights.end(), feels);
    // base() turns the reverse iterator into the position just past the last weight that is felt,
    // so [begin, end) keeps small weights in the middle of the run. `first` must move by the same
    // count as the front is cut, or the weights would apply to the wrong samples.
    auto end = std::find_if(band.weights.rbegin(), band.weights.rend(), feels).base();
    band.first += static_cast<int>(begin - band.weights.begin());
    band.weights = std::vector<double>(begin, end);
    double sum = 0;
    for (double w : band.weights) sum += w;
    for (double& w : band.weights) w /= sum;
}

// Relies on weights that already sum to 1, as it does not divide by their sum.
double weightedCentre(const Band& band) {
    double centre = 0;
    for (std::size_t k = 0; k < band.weights.size(); ++k)
        centre += band.weights[k] * wavelengthOf(band.first + static_cast<int>(k));
    return centre;
}

// Integrals of the Gaussian of centre c and standard deviation s over the
// grid interval [a, b]: against its falling hat (sample a) and its rising
// hat (sample b). With I0 = integral r and I1 = integral (lambda - c) r,
// both closed forms, integral (lambda - a) r = I1 + (c - a) I0 and
// integral (b - lambda) r = (b - c) I0 - I1.
struct HatIntegrals {
    double falling, rising;
};

// The Gaussian has peak 1, not area 1; normalise later removes the common factor. For a very
// narrow one at c = 402 between a = 400 and b = 405, i1 is about 0, so falling gets 3/5 of i0 and
// rising 2/5, which is linear interpolation at 402.
HatIntegrals gaussianHatIntegrals(double a, double b, double c, double s) {
    double scale = s * std::numbers::sqrt2;
    double i0 = s * std::sqrt(std::numbers::pi / 2) * (std::erf((b - c) / scale) - std::erf((a - c) / scale));
    auto r = [&](double x) { return std::exp(-0.5 * ((x - c) / s) * ((x - c) / s)); };
    double i1 = s * s * (r(a) - r(b));
    // Far in a tail both are differences of nearly equal numbers: a weight
    // that rounds below 0 is 0.
    return {std::max(0.0, ((b - c) * i0 - i1) / (b - a)), std::max(0.0, (i1 + (c - a) * i0) / (b - a))};
}

Band gaussianBand(const BandCentre& centre) {
    const double c = centre.centerNm, fwhm = centre.fwhmNm;
    if (!(std::isfinite(c) && c > 0)) throw BandSetError{"band " + centre.name + ": the centre must be a positive number of nm"};
    if (!(std::isfinite(fwhm) && fwhm > 0)) throw BandSetError{"band " + centre.name + ": the FWHM must be a positive number of nm"};
    const double s = fwhm / (2 * std::sqrt(2 * std::numbers::ln2));
    const double scale = s * std::numbers::sqrt2;
    // erfc keeps the share's digits however small it is.
    requireInsideShare(centre.name, 0.5 * std::erfc((kGridLast - c) / scale) +
                                        0.5 * std::erfc((c - kGridFirst) / scale));
    // The share check above has to come first: it turns away centres and widths so large that the
    // index would not fit an int. For c = 500 and FWHM 10 the reach is 460 to 540 nm, samples 12
    // to 28. The clamp cuts a tail that passes the grid's ends.
    int first = std::clamp(static_cast<int>(std::floor((c - kGaussianReach * fwhm - kGridFirst) / kStep)), 0, kSampleCount - 1);
    int last = std::clamp(static_cast<int>(std::ceil((c + kGaussianReach * fwhm - kGridFirst) / kStep)), 0, kSampleCount - 1);
    Band band{centre.name, c, fwhm, first, std::vector<double>(static_cast<std::size_t>(last - first + 1), 0.0)};
    for (int j = first; j < last; ++j) {
        HatIntegrals hats = gaussianHatIntegrals(wavelengthOf(j), wavelengthOf(j + 1), c, s);
        band.weights[static_cast<std::size_t>(j - first)] += hats.falling;
        band.weights[static_cast<std::size_t>(j + 1 - first)] += hats.rising;
    }
    // With the centre exactly on a sample and an FWHM too small to shift it in a double, such as
    // 500 and 1e-20, floor and ceil agree and the loop adds nothing. The whole weight then belongs
    // to that sample.
    if (first == last) band.weights[0] = 1;
    normalise(band);
    return band;
}

// The distance between the outermost crossings of half the peak, each by
// linear interpolation between the rows around it.
double halfMaximumWidth(std::span<const double> nm, const std::vector<double>& r) {
    // With a positive peak, both searches stop at the peak row at the latest. Rows 500, 510, 520
    // with responses 0, 1, 0 cross one half at 505 and 515, a width of 10. Where the table starts
    // or ends above half the peak, its outermost wavelength stands in for the crossing.
    double half = *std::max_element(r.begin(), r.end()) / 2;
    std::size_t lo = 0, hi = r.size() - 1;
    while (r[lo] < half) ++lo;
    while (r[hi] < half) --hi;
    auto crossing = [&](std::size_t below, std::size_t above) {
        return nm[below] + (half - r[below]) / (r[above] - r[below]) * (nm[above] - nm[below]);
    };
    double left = lo == 0 ? nm[0] : crossing(lo - 1, lo);
    double right = hi == r.size() - 1 ? nm[hi] : crossing(hi + 1, hi);
    return right - left;
}

std::vector<double> clampedResponse(const std::string& name, std::span<const double> nm,
                                    const std::vector<double>& response) {
    // The peak must be known over all rows before a negative value can be judged, hence two
    // passes. With a peak of 0.8, -0.005 becomes 0 and -0.01 throws, the limit being -0.008.
    double peak = 0;
    for (double v : response) {
        if (!std::isfinite(v)) throw BandSetError{"band " + name + ": a response is not a number"};
        peak = std::max(peak, v);
    }
    if (peak <= 0) throw BandSetError{"band " + name + " has no positive response"};
    std::vector<double> clamped(response.begin(), response.end());
    for (std::size_t k = 0; k < clamped.size(); ++k) {
        if (clamped[k] < -kLargestResponseOutsideGrid * peak)
            throw BandSetError{"band " + name + ": the response " + shortestText(clamped[k]) + " at " +
                               nmText(nm[k]) + " is negative (at most 1 % of the peak below 0 counts as 0)"};
        clamped[k] = std::max(clamped[k], 0.0);
    }
    return clamped;
}

// The product of the response and a hat is quadratic between two rows that
// fall in one grid interval, so Simpson's rule integrates it exactly.
Band tabulatedBand(const std::string& name, std::span<const double> nm, const std::vector<double>& r) {
    // The integral over the whole table, including rows outside the grid, is what the inside share
    // is measured against. The trapezoid rule is exact for a response linear between rows.
    double total = 0;
    for (std::size_t k = 0; k + 1 < nm.size(); ++k) total += (nm[k + 1] - nm[k]) * (r[k] + r[k + 1]) / 2;
    auto responseAt = [&](std::size_t k, double x) {  // x in [nm[k], nm[k + 1]]
        return r[k] + (r[k + 1] - r[k]) * (x - nm[k]) / (nm[k + 1] - nm[k]);
    };
    Band band{name, 0, 0, 0, std::vector<double>(kSampleCount, 0.0)};
    double inside = 0;
    // Rows and grid intervals both increase, so k only moves forward and the table is walked once.
    // It stays in range because the positions compared lie below nm.back().
    std::size_t k = 0;
    for (int j = 0; j + 1 < kSampleCount; ++j) {
        double a = wavelengthOf(j), b = wavelengthOf(j + 1);
        double from = std::max(a, nm.front()), to = std::min(b, nm.back());
        if (from >= to) continue;
        while (nm[k + 1] <= from) ++k;
        for (double x0 = from; x0 < to;) {
            while (nm[k + 1] <= x0) ++k;
            // Each piece ends at the next row or at the grid interval's end, whichever comes
            // first, so it sees one straight line of the response.
            double x1 = std::min(to, nm[k + 1]), xm = (x0 + x1) / 2;
            auto rising = [&](double x) { return responseAt(k, x) * (x - a) / (b - a); };
            double all = (x1 - x0) * (responseAt(k, x0) + responseAt(k, x1)) / 2;
            double up = (x1 - x0) / 6 * (rising(x0) + 4 * rising(xm) + rising(x1));
            // The two hats sum to 1 across the interval, so the falling part is the remainder. A
            // constant response of 1 over 400 to 405 gives all = 5 and up = 5/6 * (0 + 2 + 1) =
            // 2.5, half to each sample.
            band.weights[static_cast<std::size_t>(j)] += all - up;
            band.weights[static_cast<std::size_t>(j + 1)] += up;
            inside += all;
            x0 = x1;
        }
    }
    // A table wholly outside the grid leaves every weight 0; its share counts as 1, so it is
    // refused before normalise would look for a positive weight.
    requireInsideShare(name, inside > 0 ? 1 - inside / total : 1);
    normalise(band);
    band.centerNm = weightedCentre(band);
    // Measured on the table itself, so the width includes any part outside the grid, unlike the
    // centre.
    band.fwhmNm = halfMaximumWidth(nm, r);
    return band;
}

}  // namespace

// Judges by positions and weights, not by shape or names: a point set listing all the grid
// wavelengths in order also counts.
bool BandSet::isIdentity() const {
    if (bands.size() != static_cast<std::size_t>(kSampleCount)) return false;
    for (std::size_t b = 0; b < bands.size(); ++b)
        if (bands[b].first != static_cast<int>(b) || bands[b].weights != std::vector<double>{1.0}) return false;
    return true;
}

double BandSet::value(std::size_t b, const double* grid) const {
    const Band& band = bands[b];
    const double* x = grid + band.first;
    if (band.weights.size() == 1) return band.weights[0] * x[0];  // a grid sample: its very double
    double sum = 0;
    for (std::size_t k = 0; k < band.weights.size(); ++k) sum += band.weights[k] * x[k];
    return sum;
}

// `values` must not overlap `grid`, since later bands still read the samples.
void BandSet::apply(const double* grid, double* values) const {
    for (std::size_t b = 0; b < bands.size(); ++b) values[b] = value(b, grid);
}

// Sums in double and rounds once per band.
void BandSet::apply(const double* grid, float* values) const {
    for (std::size_t b = 0; b < bands.size(); ++b) values[b] = static_cast<float>(value(b, grid));
}

std::size_t BandSet::find(const std::string& name) const {
    for (std::size_t b = 0; b < bands.size(); ++b)
        if (bands[b].name == name) return b;
    return bands.size();
}

BandSet gridBandSet() {
    BandSet set{{}, BandShape::Grid, "grid", {}};
    set.bands.reserve(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i)
        set.bands.push_back({std::to_string(wavelengthOf(i)), double(wavelengthOf(i)), 0, i, {1.0}});
    return set;
}

BandSet gaussianBandSet(std::span<const BandCentre> centres, std::string source) {
    std::vector<std::string> names;
    for (const BandCentre& centre : centres) names.push_back(centre.name);
    // Names are compared before any band is built, so a repeat throws even if that band would have
    // been refused.
    requireUniqueNames(names);
    BandSet set{{}, BandShape::Gaussian, std::move(source), {}};
    for (const BandCentre& centre : centres) addBand(set, centre.name, [&] { return gaussianBand(centre); });
    requireSomeBand(set);
    return set;
}

BandSet tabulatedBandSet(std::span<const double> wavelengths, std::span<const std::string> names,
                         std::span<const std::vector<double>> responses, std::string source) {
    if (wavelengths.size() < 2) throw BandSetError{"a tabulated response needs at least two wavelengths"};
    for (std::size_t k = 0; k < wavelengths.size(); ++k)
        if (!std::isfinite(wavelengths[k]) || (k > 0 && !(wavelengths[k] > wavelengths[k - 1])))
            throw BandSetError{"the wavelengths of a tabulated response must increase strictly (at " +
                               shortestText(wavelengths[k]) + ")"};
    requireUniqueNames(names);
    BandSet set{{}, BandShape::Tabulated, std::move(source), {}};
    for (std::size_t b = 0; b < names.size(); ++b)
        addBand(set, names[b], [&] {
            // `responses` must hold one vector per name, with one value per wavelength. The
            // clamping runs first, so a bad response throws for the whole set before the share
            // inside the grid is considered.
            return tabulatedBand(names[b], wavelengths, clampedResponse(names[b], wavelengths, responses[b]));
        });
    requireSomeBand(set);
    return set;
}

BandSet pointBandSet(std::span<const double> wavelengths, std::string source) {
    BandSet set{{}, BandShape::PointSamples, std::move(source), {}};
    std::vector<std::string> names;
    for (double nm : wavelengths) {
        if (!std::isfinite(nm)) throw BandSetError{"a wavelength is not a number"};
        if (!(nm >= kGridFirst && nm <= kGridLast)) {
            set.refused.push_back({shortestText(nm), "the wavelength " + nmText(nm) + " lies outside 400 to 2500 nm"});
            continue;
        }
        // The cap keeps j + 1 on the grid: 2500 nm would give j = 420, but uses 419 with t = 1.
        // For 402.5 nm, j = 0 and t = 0.5, so both neighbours weigh one half.
        int j = std::min(static_cast<int>((nm - kGridFirst) / kStep), kSampleCount - 2);
        double t = (nm - wavelengthOf(j)) / kStep;
        Band band{shortestText(nm), nm, 0, j, {1 - t, t}};
        // On a grid sample the band is that sample, the very double.
        if (t == 0) band.weights = {1.0};
        // Moves to the upper sample with a single weight, so that 2500 nm has the same form as in
        // the grid set and isIdentity can recognise it.
        if (t == 1) band = {band.name, nm, 0, j + 1, {1.0}};
        names.push_back(band.name);
        set.bands.push_back(std::move(band));
    }
    // Only kept wavelengths are compared; one outside the grid given twice is listed twice in
    // `refused` and does not throw here.
    requireUniqueNames(names);
    requireSomeBand(set);
    return set;
}

}  // namespace foliara
