// Checks of the five built-in specific-absorption tables: their lengths, the
// stated entries, the zero stretches, the largest entries, the number format
// and the band features that make the curves physically shaped.

#include "data/builtin_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

using foliara::data::albinoTable;
using foliara::data::ligcellTable;
using foliara::data::pigmentTable;
using foliara::data::proteinTable;
using foliara::data::waterTable;

constexpr int kFirstNm = 400;
constexpr int kStepNm = 5;

constexpr std::size_t indexOf(int nm) { return static_cast<std::size_t>((nm - kFirstNm) / kStepNm); }
constexpr int nmOf(std::size_t k) { return kFirstNm + kStepNm * static_cast<int>(k); }

static_assert(pigmentTable.size() == 121);
static_assert(waterTable.size() == 421);
static_assert(albinoTable.size() == 121);
static_assert(ligcellTable.size() == 421);
static_assert(proteinTable.size() == 421);

struct TableInfo {
    const char* name;
    std::span<const double> values;
    int lastNm;           // wavelength of the last entry
    int firstNonZeroNm;   // the non-zero stretch, both ends included
    int lastNonZeroNm;
    int largestNm;        // position of the unique largest entry
    double largest;
};

const std::array<TableInfo, 5> kTables = {{
    {"pigment", pigmentTable, 1000, 400, 755, 400, 0.000163},
    {"water", waterTable, 2500, 815, 2500, 1930, 0.000339},
    {"albino", albinoTable, 1000, 400, 890, 400, 0.0012},
    {"ligcell", ligcellTable, 2500, 1110, 2500, 2485, 0.000154},
    {"protein", proteinTable, 2500, 1270, 2500, 2490, 0.00192},
}};

const TableInfo& table(const std::string& name) {
    for (const TableInfo& t : kTables) {
        if (name == t.name) return t;
    }
    std::abort();
}

double at(const TableInfo& t, int nm) { return t.values[indexOf(nm)]; }

TEST(BuiltinTables, LengthsMatchTheWavelengthsCovered) {
    for (const TableInfo& t : kTables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.values.size(), indexOf(t.lastNm) + 1);
    }
}

// Entries at every 100 nm, columns in the order of kTables; kEnded marks a
// wavelength beyond the end of the table.
constexpr double kEnded = -1.0;
struct HundredRow {
    int nm;
    std::array<double, 5> values;
};
const HundredRow kHundreds[] = {
    {400, {0.000163, 0, 0.0012, 0, 0}},
    {500, {6.55e-05, 0, 0.000989, 0, 0}},
    {600, {3.09e-05, 0, 0.000646, 0, 0}},
    {700, {2.23e-05, 0, 0.000275, 0, 0}},
    {800, {0, 0, 5.47e-05, 0, 0}},
    {900, {0, 2e-07, 0, 0, 0}},
    {1000, {0, 8e-07, 0, 0, 0}},
    {1100, {kEnded, 5e-07, kEnded, 0, 0}},
    {1200, {kEnded, 3.5e-06, kEnded, 2.08e-06, 0}},
    {1300, {kEnded, 3.9e-06, kEnded, 1.43e-07, 5.54e-06}},
    {1400, {kEnded, 3.93e-05, kEnded, 4.25e-06, 1.34e-05}},
    {1500, {kEnded, 5.15e-05, kEnded, 1.56e-05, 0.000132}},
    {1600, {kEnded, 2.06e-05, kEnded, 1.19e-05, 0.000135}},
    {1700, {kEnded, 1.61e-05, kEnded, 1.75e-05, 0.000243}},
    {1800, {kEnded, 2.47e-05, kEnded, 1.54e-05, 0.00019}},
    {1900, {kEnded, 0.000217, kEnded, 1.86e-05, 0.000248}},
    {2000, {kEnded, 0.000187, kEnded, 2.7e-05, 0.000608}},
    {2100, {kEnded, 7.65e-05, kEnded, 7.19e-05, 0.000851}},
    {2200, {kEnded, 4.87e-05, kEnded, 5.87e-05, 0.001064}},
    {2300, {kEnded, 5.98e-05, kEnded, 0.000102, 0.001609}},
    {2400, {kEnded, 0.000131, kEnded, 9.74e-05, 0.001385}},
    {2500, {kEnded, 0.000264, kEnded, 0.00015, 0.001832}},
};

TEST(BuiltinTables, EveryHundredNanometreEntry) {
    for (const HundredRow& row : kHundreds) {
        for (std::size_t c = 0; c < kTables.size(); ++c) {
            const TableInfo& t = kTables[c];
            SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(row.nm) + " nm");
            if (row.values[c] == kEnded) {
                EXPECT_GT(row.nm, t.lastNm);
            } else {
                ASSERT_LE(row.nm, t.lastNm);
                EXPECT_EQ(at(t, row.nm), row.values[c]);
            }
        }
    }
}

struct EdgeEntry {
    const char* table;
    int nm;
    double value;
};
const EdgeEntry kEdges[] = {
    {"pigment", 750, 1e-07},   {"pigment", 755, 1e-07},   {"pigment", 760, 0},
    {"water", 810, 0},         {"water", 815, 1e-07},     {"water", 820, 1e-07},
    {"water", 1450, 7.42e-05},
    {"albino", 885, 3.01e-07}, {"albino", 890, 2.53e-08}, {"albino", 895, 0},
    {"ligcell", 1105, 0},      {"ligcell", 1110, 2.08e-08}, {"ligcell", 1115, 8.61e-08},
    {"protein", 1265, 0},      {"protein", 1270, 2.35e-06}, {"protein", 1275, 4.53e-06},
};

TEST(BuiltinTables, EdgeEntriesAndWaterAt1450) {
    for (const EdgeEntry& e : kEdges) {
        SCOPED_TRACE(std::string(e.table) + " at " + std::to_string(e.nm) + " nm");
        EXPECT_EQ(at(table(e.table), e.nm), e.value);
    }
}

TEST(BuiltinTables, ZeroOutsideAndPositiveInsideTheNonZeroStretch) {
    for (const TableInfo& t : kTables) {
        for (std::size_t k = 0; k < t.values.size(); ++k) {
            const int nm = nmOf(k);
            SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(nm) + " nm");
            if (nm >= t.firstNonZeroNm && nm <= t.lastNonZeroNm) {
                EXPECT_GT(t.values[k], 0.0);
            } else {
                EXPECT_EQ(t.values[k], 0.0);
            }
        }
    }
}

TEST(BuiltinTables, LargestEntryIsUniqueAndInItsStatedPlace) {
    for (const TableInfo& t : kTables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(at(t, t.largestNm), t.largest);
        for (std::size_t k = 0; k < t.values.size(); ++k) {
            if (k != indexOf(t.largestNm)) {
                EXPECT_LT(t.values[k], t.largest) << "at " << nmOf(k) << " nm";
            }
        }
    }
}

TEST(BuiltinTables, NoNonZeroEntryBelowTheLigcellOnset) {
    // The smallest non-zero entry of all five tables is ligcell's first one.
    const double smallest = at(table("ligcell"), 1110);
    for (const TableInfo& t : kTables) {
        for (std::size_t k = 0; k < t.values.size(); ++k) {
            if (t.values[k] != 0.0) {
                EXPECT_GE(t.values[k], smallest) << t.name << " at " << nmOf(k) << " nm";
            }
        }
    }
}

TEST(BuiltinTables, EveryEntryHasAtMostFourSignificantDigits) {
    for (const TableInfo& t : kTables) {
        for (std::size_t k = 0; k < t.values.size(); ++k) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3e", t.values[k]);
            EXPECT_EQ(std::strtod(text, nullptr), t.values[k])
                << t.name << " at " << nmOf(k) << " nm is not " << text;
        }
    }
}

// True when some entry with its wavelength in [loNm, hiNm] is strictly larger
// (wantMaximum) or strictly smaller than both of its neighbours.
bool hasLocalExtremum(const TableInfo& t, int loNm, int hiNm, bool wantMaximum) {
    for (std::size_t k = indexOf(loNm); k <= indexOf(hiNm); ++k) {
        const double before = t.values[k - 1];
        const double here = t.values[k];
        const double after = t.values[k + 1];
        if (wantMaximum ? (here > before && here > after) : (here < before && here < after)) {
            return true;
        }
    }
    return false;
}

struct Feature {
    const char* table;
    const char* what;
    int loNm;
    int hiNm;
    bool maximum;
};
const Feature kFeatures[] = {
    {"pigment", "green minimum", 530, 570, false},
    {"pigment", "red chlorophyll band", 665, 685, true},
    {"water", "970 nm band", 950, 990, true},
    {"water", "1200 nm band", 1180, 1220, true},
    {"water", "1450 nm band", 1430, 1470, true},
    {"water", "1940 nm band", 1910, 1950, true},
};

TEST(BuiltinTables, AbsorptionBandsSitWhereTheyBelong) {
    for (const Feature& f : kFeatures) {
        SCOPED_TRACE(std::string(f.table) + " " + f.what);
        EXPECT_TRUE(hasLocalExtremum(table(f.table), f.loNm, f.hiNm, f.maximum));
    }
}

TEST(BuiltinTables, WaterBandAt1940PeaksAtTheTableMaximum) {
    const TableInfo& water = table("water");
    // The strongest band's peak is the 1930 nm entry: it rises up to it and
    // falls after it.
    EXPECT_GT(at(water, 1930), at(water, 1925));
    EXPECT_GT(at(water, 1930), at(water, 1935));
    EXPECT_GT(at(water, 2500), at(water, 2200)) << "water rises again towards 2500 nm";
}

TEST(BuiltinTables, PigmentRedBandStaysBelowTheBlueMaximum) {
    const TableInfo& pigment = table("pigment");
    double red = 0.0;
    for (int nm = 600; nm <= 700; nm += kStepNm) red = std::max(red, at(pigment, nm));
    EXPECT_GT(red, at(pigment, 600));
    EXPECT_GT(red, at(pigment, 700));
    EXPECT_LT(red, at(pigment, 400));
}

TEST(BuiltinTables, AlbinoFallsSteadilyToItsEdge) {
    const TableInfo& albino = table("albino");
    for (int nm = 405; nm <= 890; nm += kStepNm) {
        EXPECT_LT(at(albino, nm), at(albino, nm - kStepNm)) << "at " << nm << " nm";
    }
}

}  // namespace
