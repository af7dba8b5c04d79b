// The shape of the five built-in specific-absorption tables, as a reader of
// their plots would check it: where the bands sit, where a curve falls or
// rises. Every entry itself is pinned by BuiltinTables.MatchTheirGenerator,
// which regenerates the file and compares it.

#include "data/tables/builtin_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace {

using foliara::albinoTable;
using foliara::ligcellTable;
using foliara::pigmentTable;
using foliara::proteinTable;
using foliara::waterTable;

// Entry 0 is 400 nm and entries lie 5 nm apart, so 2500 nm, the longest wavelength asked for here,
// is entry 420.
constexpr int kFirstNm = 400;
constexpr int kStepNm = 5;

// Integer division rounds down to the grid: 530 and 533 nm both give 26. Below the grid, 395 nm
// gives -1, which wraps to a huge index, so callers must pass 400 nm or more.
constexpr std::size_t indexOf(int nm) {
    return static_cast<std::size_t>((nm - kFirstNm) / kStepNm);
}

double at(std::span<const double> t, int nm) { return t[indexOf(nm)]; }

// True when some entry with its wavelength in [loNm, hiNm] is strictly larger
// (wantMaximum) or strictly smaller than both of its neighbours.
bool hasLocalExtremum(std::span<const double> t, int loNm, int hiNm, bool wantMaximum) {
    // Both neighbours are read as well: 530 to 570 nm covers entries 26 to 34 but touches 25 to
    // 35. The range must therefore stay one step inside both ends of the table. Two equal entries
    // at the top of a band do not count as an extremum.
    for (std::size_t k = indexOf(loNm); k <= indexOf(hiNm); ++k) {
        const double before = t[k - 1], here = t[k], after = t[k + 1];
        if (wantMaximum ? (here > before && here > after) : (here < before && here < after))
            return true;
    }
    return false;
}

double largestIn(std::span<const double> t, int loNm, int hiNm) {
    // Starting from 0 hides negative entries, and std::max with this argument order passes over a
    // NaN. A result of 0 means no absorption only together with the check that entries are finite
    // and not negative.
    double largest = 0;
    for (int nm = loNm; nm <= hiNm; nm += kStepNm) largest = std::max(largest, at(t, nm));
    return largest;
}

// The checks are kept as data so that one loop can run them and name the one that failed.
struct ShapeCheck {
    const char* what;
    std::function<bool()> holds;
};

TEST(BuiltinTables, HaveThePhysicalShapeOfTheirAbsorbers) {
    const ShapeCheck checks[] = {
        {"every coefficient is finite and not negative",
         [] {
             // Converting to spans gives the braced list a single element type, whatever the sizes
             // of the tables.
             for (std::span<const double> t : {std::span<const double>(pigmentTable),
                                               std::span<const double>(waterTable),
                                               std::span<const double>(albinoTable),
                                               std::span<const double>(ligcellTable),
                                               std::span<const double>(proteinTable)})
                 for (double v : t)
                     if (!(std::isfinite(v) && v >= 0)) return false;
             return true;
         }},
        {"pigment has its green minimum in 530..570 nm",
         [] { return hasLocalExtremum(pigmentTable, 530, 570, false); }},
        {"pigment has its red chlorophyll band in 665..685 nm",
         [] { return hasLocalExtremum(pigmentTable, 665, 685, true); }},
        {"pigment's red band stands out yet stays below the blue maximum",
         [] {
             // Exceeding the entries at both 600 and 700 nm puts the largest value strictly inside
             // the range, so a mere slope does not pass as a band.
             double red = largestIn(pigmentTable, 600, 700);
             return red > at(pigmentTable, 600) && red > at(pigmentTable, 700) &&
                    red < at(pigmentTable, 400);
         }},
        {"water has its 970 nm band", [] { return hasLocalExtremum(waterTable, 950, 990, true); }},
        {"water has its 1200 nm band",
         [] { return hasLocalExtremum(waterTable, 1180, 1220, true); }},
        {"water has its 1450 nm band",
         [] { return hasLocalExtremum(waterTable, 1430, 1470, true); }},
        {"water has its 1940 nm band",
         [] { return hasLocalExtremum(waterTable, 1910, 1950, true); }},
        {"water's strongest entry is the 1930 nm peak",
         [] {
             // Exact equality is right here, since both sides read the same stored entry when the
             // peak is at 1930 nm. The band check above would also accept a peak elsewhere in 1910
             // to 1950 nm.
             return *std::max_element(waterTable.begin(), waterTable.end()) == at(waterTable, 1930);
         }},
        {"water rises again towards 2500 nm",
         [] { return at(waterTable, 2500) > at(waterTable, 2200); }},
        {"water does not absorb in the visible",
         [] { return largestIn(waterTable, 400, 700) == 0; }},
        {"albino falls steadily from 400 nm to its edge",
         [] {
             // Starts at 405 because each entry is compared with the one 5 nm before it. The
             // negated comparison makes a NaN fail as well.
             for (int nm = 405; nm <= 890; nm += kStepNm)
                 if (!(at(albinoTable, nm) < at(albinoTable, nm - kStepNm))) return false;
             return true;
         }},
        {"lignin and cellulose, and protein, absorb most at the long end",
         [] {
             // The largest entry of the range equals that of the whole table only if no entry
             // outside the range is larger; a tie still passes.
             return largestIn(ligcellTable, 2400, 2500) ==
                        *std::max_element(ligcellTable.begin(), ligcellTable.end()) &&
                    largestIn(proteinTable, 2400, 2500) ==
                        *std::max_element(proteinTable.begin(), proteinTable.end());
         }},
    };
    // EXPECT_TRUE lets the remaining checks run after a failure, so one run reports all the shapes
    // that are off.
    for (const ShapeCheck& check : checks) EXPECT_TRUE(check.holds()) << check.what;
}

}  // namespace
