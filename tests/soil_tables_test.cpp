// The default soil as a reader of its plot would check it: a reflectance,
// the wet soil darker than the dry and darkest in the water bands, the dry
// soil's mineral bands where the minerals put them, and, where the public
// soil spectra lie beside the repository, a level and shape among theirs.
// Every entry itself is pinned by SoilTables.MatchTheirGenerator.

#include "data/tables/soil_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using foliara::drySoilTable;
using foliara::SampleArray;
using foliara::wetSoilTable;

constexpr std::size_t indexOf(int nm) { return static_cast<std::size_t>((nm - 400) / 5); }
double at(const SampleArray& s, int nm) { return s[indexOf(nm)]; }
double wetOverDry(int nm) { return at(wetSoilTable, nm) / at(drySoilTable, nm); }

// True when some entry in [loNm, hiNm] is smaller than both neighbours.
bool hasDip(const SampleArray& s, int loNm, int hiNm) {
    for (std::size_t k = indexOf(loNm); k <= indexOf(hiNm); ++k)
        if (s[k] < s[k - 1] && s[k] < s[k + 1]) return true;
    return false;
}

struct ShapeCheck {
    const char* what;
    std::function<bool()> holds;
};

TEST(SoilTables, HaveTheShapeOfADryAndAWetMineralSoil) {
    const ShapeCheck checks[] = {
        {"both are reflectances strictly between 0 and 1",
         [] {
             for (const SampleArray* s : {&drySoilTable, &wetSoilTable})
                 for (double r : *s)
                     if (!(r > 0 && r < 1)) return false;
             return true;
         }},
        {"the wet soil is darker than the dry at every wavelength",
         [] {
             for (std::size_t i = 0; i < drySoilTable.size(); ++i)
                 if (!(wetSoilTable[i] < drySoilTable[i])) return false;
             return true;
         }},
        {"water darkens the 1450 nm band more than the 1300 and 1650 nm windows",
         [] { return wetOverDry(1450) < std::min(wetOverDry(1300), wetOverDry(1650)); }},
        {"water darkens the 1940 nm band more than the 1800 and 2200 nm windows",
         [] { return wetOverDry(1940) < std::min(wetOverDry(1800), wetOverDry(2200)); }},
        {"the wet soil's deepest water band is near 1940 nm",
         [] {
             const auto lowest = std::min_element(wetSoilTable.begin() + indexOf(1000),
                                                  wetSoilTable.begin() + indexOf(2300));
             const int nm = 400 + 5 * static_cast<int>(lowest - wetSoilTable.begin());
             return nm >= 1900 && nm <= 1960;
         }},
        {"the visible is darkened by about a half, as water films darken soils",
         [] { return wetOverDry(550) > 0.35 && wetOverDry(550) < 0.7; }},
        {"iron oxides make the dry soil rise from the blue to the red",
         [] { return at(drySoilTable, 700) > 2.5 * at(drySoilTable, 450); }},
        {"the dry soil has its bound-water band near 1410 nm", [] { return hasDip(drySoilTable, 1390, 1430); }},
        {"the dry soil has its bound-water band near 1910 nm", [] { return hasDip(drySoilTable, 1890, 1930); }},
        {"the dry soil has its clay band near 2205 nm", [] { return hasDip(drySoilTable, 2190, 2220); }},
        {"the dry soil darkens towards 2500 nm", [] { return at(drySoilTable, 2500) < at(drySoilTable, 2100); }},
    };
    for (const ShapeCheck& c : checks) EXPECT_TRUE(c.holds()) << c.what;
}

// The seven public soil spectra (1 nm steps, a header then one row per nm).
std::vector<SampleArray> publicSoils(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::vector<SampleArray> soils(7);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        int nm = 0;
        row >> nm;
        if (nm < 400 || nm > 2500 || (nm - 400) % 5 != 0) continue;
        for (SampleArray& s : soils) row >> s[indexOf(nm)];
    }
    return soils;
}

// Inside [0.5 x the lowest, 1.5 x the highest] of the seven at a wavelength.
double shareInsideThePublicRange(const SampleArray& soil, const std::vector<SampleArray>& soils) {
    int inside = 0;
    for (std::size_t i = 0; i < soil.size(); ++i) {
        double lo = 1, hi = 0;
        for (const SampleArray& s : soils) lo = std::min(lo, s[i]), hi = std::max(hi, s[i]);
        inside += soil[i] >= 0.5 * lo && soil[i] <= 1.5 * hi;
    }
    return static_cast<double>(inside) / static_cast<double>(soil.size());
}

TEST(SoilTables, LieAmongPublicSoilSpectra) {
    const std::filesystem::path file = FOLIARA_SHARED_DIR "/soil/soil-spectra.tsv";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no public soil spectra beside the repository";
    const std::vector<SampleArray> soils = publicSoils(file);
    EXPECT_GE(shareInsideThePublicRange(drySoilTable, soils), 0.95);
    EXPECT_GE(shareInsideThePublicRange(wetSoilTable, soils), 0.9);
    // The rise from the green to the near infrared, within the seven's spread.
    double lo = 1e9, hi = 0;
    for (const SampleArray& s : soils) {
        lo = std::min(lo, at(s, 1300) / at(s, 500));
        hi = std::max(hi, at(s, 1300) / at(s, 500));
    }
    const double rise = at(drySoilTable, 1300) / at(drySoilTable, 500);
    EXPECT_GE(rise, lo);
    EXPECT_LE(rise, hi);
}

}  // namespace
