/*
 * Works out which bands of an image cube stand for which wavelengths or sensor bands. The result
 * pairs a band set with rasterBand, where entry k is the cube's 0-based band that feeds band k of
 * the set. One way derives the set from the file's own metadata, read and scaled to nanometres by
 * wavelengthsOf; the other matches the cube to a set the caller gives, by description or else by
 * position. The comparison of two rasters goes through the same wavelengthsOf, so units are
 * settled alike in both. Metadata that contradicts itself is thrown as a RasterBandsError
 * beginning with the file's path.
 */
#include "data/raster_bands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>

#include "data/tables/shipped_sensors.h"
#include "text/band_key.h"
#include "text/list_items.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string lowerCase(std::string text) {
    // Through unsigned char, because tolower is undefined for a negative char such as a byte of a
    // UTF-8 micro sign.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A number as written; NaN for anything else.
double numberIn(const std::string& text) {
    // from_chars skips no leading blanks, hence the trim. The whole text must be used up, so "550
    // nm" gives NaN rather than 550.
    std::string t = trimmed(text);
    double value = kNaN;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    return error == std::errc{} && end == t.data() + t.size() ? value : kNaN;
}

std::vector<std::string> listOf(const std::string& text) {
    std::vector<std::string> items;
    // Copied into strings, since callers pass the temporary that RasterInfo::item returns and the
    // list has to outlive it.
    for (std::string_view item : listItems(text, " \t\r\n")) items.emplace_back(item);
    return items;
}

// Band b's item: its own, else entry b of the whole-image list.
std::string bandItem(const std::string& own, const std::vector<std::string>& list, std::size_t b) {
    if (!own.empty()) return own;
    return b < list.size() ? list[b] : std::string();
}

}  // namespace

// The factor that turns a value in this unit into nanometres: 0.55 in "um" times 1000 is 550. Case
// and surrounding blanks don't matter; an empty or unlisted unit gives nullopt, so wavelengthsOf
// tests for an empty one first.
std::optional<double> nanometresPer(const std::string& unit) {
    const std::string u = lowerCase(trimmed(unit));
    for (const char* name : {"nm", "nanometer", "nanometers", "nanometre", "nanometres"})
        if (u == name) return 1.0;
    for (const char* name : {"um", "\xc2\xb5m", "micrometer", "micrometers", "micrometre",
                             "micrometres", "micron", "microns", "micro"})
        if (u == name) return 1000.0;
    return std::nullopt;
}

namespace {

// Each band's centre and width in nm as the metadata gives them (NaN where
// it gives none), bad bands included.
struct Wavelengths {
    std::vector<double> centre, width;
    // Set once some band has a wavelength text; while false, both vectors hold nothing but NaN.
    bool any = false;
};

// A header's list of one value a band: one of another length would shift
// every band after the gap onto another's wavelength.
std::vector<std::string> bandList(const RasterInfo& info, const char* key) {
    std::vector<std::string> list = listOf(info.item(key));
    // An empty list passes: the header lacks the item, and the bands' own items may still supply
    // the values.
    if (!list.empty() && list.size() != info.bands.size())
        throw RasterBandsError{info.path + ": its " + key + " lists " +
                               std::to_string(list.size()) + " values for its " +
                               std::to_string(info.bands.size()) + " bands"};
    return list;
}

Wavelengths wavelengthsOf(const RasterInfo& info) {
    const std::vector<std::string> wavelengths = bandList(info, "wavelength");
    const std::vector<std::string> widths = bandList(info, "fwhm");
    const std::size_t count = info.bands.size();
    Wavelengths nm{std::vector<double>(count, kNaN), std::vector<double>(count, kNaN), false};
    std::string unit;
    for (std::size_t b = 0; b < count; ++b) {
        const RasterBand& band = info.bands[b];
        std::string text = bandItem(band.wavelength, wavelengths, b);
        // Such a band keeps NaN for its centre, which cubeBands counts as left out; its width
        // isn't read either.
        if (text.empty()) continue;
        nm.any = true;
        nm.centre[b] = numberIn(text);
        // from_chars also accepts "inf" and "nan", so being a number isn't enough. A width that
        // can't be read is no error here: it stays NaN for cubeBands to judge.
        if (!std::isfinite(nm.centre[b]) || nm.centre[b] <= 0)
            throw RasterBandsError{info.path + ": band " + std::to_string(b + 1) +
                                   "'s wavelength \"" + text + "\" is not a positive number"};
        nm.width[b] = numberIn(bandItem(band.fwhm, widths, b));
        // The first unit found on a band with a wavelength holds for the whole cube; the file's
        // own item is only the fallback.
        if (unit.empty()) unit = band.wavelengthUnit;
    }
    if (!nm.any) return nm;
    if (unit.empty()) unit = info.item("wavelength_units");
    // "Unknown" is the unit a header writes when it has none.
    if (lowerCase(trimmed(unit)) == "unknown") unit.clear();
    double scale = 1;
    if (!trimmed(unit).empty()) {
        std::optional<double> per = nanometresPer(unit);
        if (!per)
            throw RasterBandsError{info.path + ": its wavelengths are in \"" + unit +
                                   "\", which is no length: nanometres or micrometres are read"};
        scale = *per;
    } else {
        // Without a unit the size decides: a largest centre of 2.5 is below 100 and must be
        // micrometres, giving 2500 nm, while 2400 is taken as nanometres. NaN centres fail the
        // comparison and don't count.
        double largest = 0;
        for (double c : nm.centre)
            if (c > largest) largest = c;
        scale = largest < 100 ? 1000.0 : 1.0;
    }
    // Widths share the centres' unit; NaN stays NaN.
    for (std::size_t b = 0; b < count; ++b) nm.centre[b] *= scale, nm.width[b] *= scale;
    return nm;
}

}  // namespace

CubeBands cubeBands(const RasterInfo& info, const std::string& option) {
    const Wavelengths nm = wavelengthsOf(info);
    if (!nm.any)
        throw RasterBandsError{info.path +
                               " says nothing of its bands' wavelengths (no ENVI wavelength, no " +
                               "band wavelength item): give " + option + " SENSOR|FILE"};
    // Read without bandList's length check: a band past the end of a short list counts as good,
    // and so does one whose entry is no number.
    const std::vector<std::string> bbl = listOf(info.item("bbl"));
    const std::size_t count = info.bands.size();
    const std::vector<double>& centre = nm.centre;
    const std::vector<double>& width = nm.width;
    // One positive width makes the whole cube Gaussian, and then each band that is kept needs one.
    const bool gaussian = std::any_of(width.begin(), width.end(), [](double w) { return w > 0; });
    std::vector<BandCentre> centres;
    CubeBands cube;
    for (std::size_t b = 0; b < count; ++b) {
        const bool bad = info.bands[b].bad || (b < bbl.size() && numberIn(bbl[b]) == 0);
        if (std::isnan(centre[b]) || bad) {
            ++cube.leftOut;
            continue;
        }
        if (gaussian && !(width[b] > 0))
            throw RasterBandsError{info.path + ": band " + std::to_string(b + 1) +
                                   " has no FWHM where the others have theirs"};
        // The name is the band's 1-based number in the cube. It carries the origin through the
        // building of the set, which may drop bands, and is read back below.
        centres.push_back({std::to_string(b + 1), centre[b], gaussian ? width[b] : 0});
    }
    BandSet set;
    try {
        if (gaussian) {
            set = gaussianBandSet(centres, info.path);
        } else {
            // Each band a sample of its own, named by its place in the cube:
            // detectors that overlap give a wavelength twice.
            set = BandSet{{}, BandShape::PointSamples, info.path, {}};
            for (const BandCentre& c : centres) {
                if (!(c.centerNm >= kFirstWavelength &&
                      c.centerNm <= wavelengthOf(kSampleCount - 1))) {
                    ++cube.leftOut;
                    continue;
                }
                set.bands.push_back(
                    pointBandSet(std::span(&c.centerNm, 1), info.path).bands.front());
                // Replaces the name pointBandSet gave with the cube's number, which the loop
                // filling rasterBand parses.
                set.bands.back().name = c.name;
            }
            if (set.bands.empty())
                throw RasterBandsError{info.path +
                                       ": none of its bands lies within 400 to 2500 nm"};
        }
    } catch (const BandSetError& error) {
        throw RasterBandsError{info.path + ": " + error.what()};
    }
    cube.leftOut += set.refused.size();
    // Name "7" becomes index 6, so bands skipped or refused earlier don't shift the pairing.
    for (const Band& band : set.bands)
        cube.rasterBand.push_back(static_cast<std::size_t>(std::stoul(band.name)) - 1);
    cube.set = std::make_shared<const BandSet>(std::move(set));
    return cube;
}

namespace {

// The band of `set` that a cube's band description names ("B02" for B2),
// or set.size().
std::size_t bandNamed(const BandSet& set, const std::string& description) {
    const std::string key = bandKey(trimmed(description));
    for (std::size_t b = 0; b < set.size(); ++b)
        if (bandKey(set.bands[b].name) == key) return b;
    return set.size();
}

}  // namespace

// Three cases: all descriptions name a band of the given set, and the result is those bands in the
// cube's order; only some do, which is an error; none does, and then the counts must agree and
// bands pair by position.
CubeBands cubeBandsOf(const RasterInfo& info, const BandSet& given) {
    // A product ships some of a sensor's bands, each named by its
    // description: those are read by name, in the product's order.
    std::vector<std::size_t> named;
    for (const RasterBand& band : info.bands) named.push_back(bandNamed(given, band.description));
    const auto unnamed = std::find(named.begin(), named.end(), given.size());
    CubeBands cube;
    if (unnamed == named.end()) {
        BandSet set{{}, given.shape, given.source, {}};
        for (std::size_t k = 0; k < named.size(); ++k) {
            // Two cube bands with one name would both feed the same sensor band, with nothing to
            // choose between them.
            for (std::size_t j = 0; j < k; ++j)
                if (named[j] == named[k])
                    throw RasterBandsError{info.path + ": bands " + std::to_string(j + 1) +
                                           " and " + std::to_string(k + 1) + " both are " +
                                           given.bands[named[k]].name + " of " + given.source};
            set.bands.push_back(given.bands[named[k]]);
            cube.rasterBand.push_back(k);
        }
        cube.set = std::make_shared<const BandSet>(std::move(set));
        return cube;
    }
    // At least one band is unnamed here, so a count below the total means a mixture. Pairing by
    // position would then contradict the names that did match.
    if (std::count(named.begin(), named.end(), given.size()) < std::ssize(named)) {
        const auto b = static_cast<std::size_t>(unnamed - named.begin());
        throw RasterBandsError{info.path + ": band " + std::to_string(b + 1) + "'s description \"" +
                               info.bands[b].description + "\" names no band of " + given.source +
                               ", where others name theirs" + unshippedBandsNote(given.source)};
    }
    if (given.size() != info.bands.size())
        throw RasterBandsError{info.path + " has " + std::to_string(info.bands.size()) +
                               " bands, where " + given.source + " has " +
                               std::to_string(given.size()) +
                               ", and its bands' descriptions name none of those"};
    for (std::size_t b = 0; b < given.size(); ++b) cube.rasterBand.push_back(b);
    cube.set = std::make_shared<const BandSet>(given);
    return cube;
}

// Compares centres in nanometres to within 0.01, so 0.55 um matches 550 nm; widths are ignored. A
// band without a wavelength matches only another without one, so two rasters that give none at
// all, with equal band counts, are the same.
bool sameWavelengths(const RasterInfo& a, const RasterInfo& b) {
    if (a.bands.size() != b.bands.size()) return false;
    try {
        const Wavelengths x = wavelengthsOf(a), y = wavelengthsOf(b);
        for (std::size_t k = 0; k < x.centre.size(); ++k)
            if (std::isnan(x.centre[k]) != std::isnan(y.centre[k]) ||
                std::abs(x.centre[k] - y.centre[k]) > 0.01)
                return false;
        return true;
    } catch (const RasterBandsError&) {
        // Metadata that wavelengthsOf rejects, in either raster, counts as a difference instead of
        // reaching the caller as an error.
        return false;
    }
}

}  // namespace foliara
