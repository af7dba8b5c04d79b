// Measured spectra onto the model's grid: the layouts a user's files come in,
// and the refusals that name the file, the line and the column.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "data/measured_spectrum_reader.h"
#include "tests/test_support.h"

namespace foliara {
namespace {

using testing::HasSubstr;
using namespace testing_support;

// The name "leaf.txt" is what the expected messages begin with, and "--percent" is the hint the
// reader quotes when a value looks like a percentage. The other options keep their defaults, so a
// spectrum without values is refused.
MeasuredSpectrum parse(const std::string& text, bool percent = false) {
    std::istringstream in(text);
    return parseMeasuredSpectrum(in, "leaf.txt", {percent, "--percent"});
}

// "header\n400 v\n401 v..." for wavelengths first..last every step nm, with
// value(nm) in each column after the first.
std::string table(const std::string& header, char separator, int first, int last, int step,
                  const std::vector<std::function<std::string(int)>>& columns) {
    std::string text = header + "\n";
    for (int nm = first; nm <= last; nm += step) {
        text += std::to_string(nm);
        for (const auto& column : columns) text += separator + column(nm);
        text += "\n";
    }
    return text;
}

// Six decimals are enough for the values used here: linearR and linearT at a whole wavelength have
// four and half of them five, so the text loses nothing that the tests compare.
std::string fixed(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return buffer;
}

// R and T that are linear in the wavelength, so that interpolation is exact.
double linearR(int nm) { return 0.1 + 1e-4 * nm; }
// Over 400 to 2500 nm this falls from 0.46 to 0.25 while linearR rises from 0.14 to 0.35. They
// meet only at 2000 nm, so a reader that swapped the two columns would fail at the other samples.
double linearT(int nm) { return 0.5 - 1e-4 * nm; }

// One file text with the quantities it should yield. The name becomes the last part of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct Layout {
    const char* name;
    std::string text;
    // Whether the reader must report the quantity as present; values are compared only where it
    // must.
    bool hasR, hasT;
};
// GoogleTest finds this by argument-dependent lookup and prints the short name for a parameter,
// not the bytes of the struct.
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

class ReaderLayout : public testing::TestWithParam<Layout> {};

// Every layout writes the same two straight lines from 450 to 2400 nm, so one check serves them
// all, whatever the separator, step or quoting.
TEST_P(ReaderLayout, EveryGridSampleInsideTheRangeGetsTheInterpolatedValue) {
    const Layout& c = GetParam();
    MeasuredSpectrum m = parse(c.text);
    // Checked for absent quantities too, so that a column which should be ignored cannot turn up
    // as reflectance or transmittance.
    EXPECT_EQ(m.reflectance.present, c.hasR);
    EXPECT_EQ(m.transmittance.present, c.hasT);
    for (int i = 0; i < kSampleCount; ++i) {
        int nm = wavelengthOf(i);
        // Both ends count as inside because each table has a row at 450 and at 2400 nm. Sample i
        // lies at 400 + 5 i nm, so samples 10 to 400 must have values and those on either side
        // must be NaN.
        bool inside = nm >= 450 && nm <= 2400;
        if (c.hasR) {
            // With rows every 3 nm the sample at 455 nm lies between the rows 453 and 456. On a
            // straight line the interpolated value equals linearR(455) = 0.1455 but for rounding,
            // which the tolerance allows.
            if (inside) EXPECT_NEAR(m.reflectance.value[i], linearR(nm), 1e-9) << nm;
            else EXPECT_TRUE(std::isnan(m.reflectance.value[i])) << nm << ": never extrapolated";
        }
        if (c.hasT) {
            if (inside) EXPECT_NEAR(m.transmittance.value[i], linearT(nm), 1e-9) << nm;
            else EXPECT_TRUE(std::isnan(m.transmittance.value[i])) << nm;
        }
    }
}

// Ready-made columns for table(), which calls them once for each row with its wavelength.
auto columnR = [](int nm) { return fixed(linearR(nm)); };
auto columnT = [](int nm) { return fixed(linearT(nm)); };

// In SkippedCellsBridged R is missing at multiples of 7 and T at multiples of 11. Neither 450 nor
// 2400 is one, so the range keeps its ends; 455 is a multiple of 7, so R there must come from the
// rows 454 and 456. A new row here must also cover exactly 450 to 2400 nm, since the test has that
// range built in.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderLayout,
    testing::Values(
        Layout{"CommasEveryNanometre", table("wavelength,reflectance,transmittance", ',', 450, 2400, 1, {columnR, columnT}), true, true},
        Layout{"SemicolonsEveryThreeNm", table("nm;R;T", ';', 450, 2400, 3, {columnR, columnT}) + "", true, true},
        Layout{"TabsAnyCase", table("Wavelength_nm\tREFL", '\t', 450, 2400, 2, {columnR}), true, false},
        Layout{"BlanksTransmittanceOnly", table("W   trans", ' ', 450, 2400, 5, {columnT}), false, true},
        Layout{"ExtraColumnsIgnored", table("nm,comment,T,R", ',', 450, 2400, 1, {[](int) { return std::string("x"); }, columnT, columnR}), true, true},
        // As spreadsheets save them: the names and numbers in double quotes.
        Layout{"QuotedCells",
               table("\"wavelength\",\"reflectance\",\"transmittance\"", ',', 450, 2400, 1,
                     {[](int nm) { return "\"" + fixed(linearR(nm)) + "\""; },
                      [](int nm) { return " \"" + fixed(linearT(nm)) + "\" "; }}),
               true, true},
        Layout{"SkippedCellsBridged",
               table("nm,R,T", ',', 450, 2400, 1, {[](int nm) { return nm % 7 == 0 ? std::string("nan") : fixed(linearR(nm)); },
                                                   [](int nm) { return nm % 11 == 0 ? std::string("") : fixed(linearT(nm)); }}),
               true, true}),
    [](const auto& row) { return std::string(row.param.name); });

// The header has both R and refl, which elsewhere name the same quantity and are refused together;
// here, beside W and trans, only refl may be taken.
TEST(MeasuredSpectrumReader, TheProgramsOwnResultFileIsReadWithReflAndTrans) {
    // R is the infinite reflectance there, not the reflectance.
    MeasuredSpectrum m = parse(table("W R refl trans", ' ', 400, 2500, 5,
                                     {[](int) { return std::string("0.900000"); }, columnR, columnT}));
    // Rows every 5 nm fall on the samples themselves, so nothing is interpolated and the
    // comparison can be exact: 0.1 + 0.04 at 400 nm. A value of 0.9 would mean that the R column
    // was read.
    EXPECT_EQ(m.reflectance.value[0], 0.14);
    // Sample 420 is the last one, 2500 nm: 0.5 - 0.25.
    EXPECT_EQ(m.transmittance.value[420], 0.25);
}

TEST(MeasuredSpectrumReader, PercentagesAndSigmas) {
    MeasuredSpectrum m = parse(table("nm,R,sigma_reflectance", ',', 400, 600, 5,
                                     {[](int) { return std::string("45.5"); }, [](int) { return std::string("0.5"); }}),
                               /*percent=*/true);
    EXPECT_DOUBLE_EQ(m.reflectance.value[10], 0.455);
    EXPECT_TRUE(m.reflectance.hasSigma);
    EXPECT_DOUBLE_EQ(m.reflectance.sigma[10], 0.005);
    // A sigma column for reflectance must not make transmittance count as present.
    EXPECT_FALSE(m.transmittance.present);
}

// A text the reader must refuse and a part of the message it must give. Only a part is compared,
// so a row can leave out wording that is not its point.
struct Refusal {
    const char* name;
    std::string text;
    const char* message;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class ReaderRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(ReaderRefusal, NamesTheFileLineAndColumn) {
    try {
        parse(GetParam().text);
        // Reached only if parse returns; FAIL records the failure and leaves the test.
        FAIL() << "accepted";
    } catch (const MeasuredSpectrumError& e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr(GetParam().message));
        // Refused is for a text that was read but not accepted. A file that cannot be opened, or
        // has an overlong line, is of kind File, as later tests expect.
        EXPECT_EQ(e.kind(), foliara::ErrorKind::Refused) << "content, not the file";
    }
}

const std::string kGood = table("nm,R", ',', 400, 600, 5, {columnR});

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderRefusal,
    testing::Values(
        Refusal{"Empty", "\n\n", "leaf.txt: empty, no header line"},
        Refusal{"NoWavelengthColumn", "R,T\n0.1,0.2\n", "leaf.txt line 1: no wavelength column"},
        Refusal{"BandNamesWithoutTheirSet", "band,R\nB4,0.1\n",
                "leaf.txt line 1: the rows are named by band, which needs the sensor or band set they are of: give "
                "one a row's wavelength instead"},
        Refusal{"NeitherRNorT", "nm,absorbance\n400,0.2\n", "leaf.txt line 1: neither a reflectance column"},
        Refusal{"TwoReflectanceColumns", "nm,R,refl\n400,0.1,0.1\n", "columns R and refl both name the same quantity"},
        Refusal{"NotANumber", kGood + "605,bright\n", "leaf.txt line 43, column R: \"bright\" is not a number"},
        Refusal{"FarBelowZero", kGood + "605,-0.2\n",
                "leaf.txt line 43, column R: \"-0.2\" is below -0.1; measured values are fractions from -0.1 to 1.05"},
        Refusal{"JustBelowTheLowest", kGood + "605,-0.1001\n", "line 43, column R: \"-0.1001\" is below -0.1"},
        Refusal{"JustAboveTheHighest", kGood + "605,1.0501\n", "line 43, column R: \"1.0501\" is above 1.05"},
        Refusal{"PercentWithoutSaying", "nm,R\n400,45.1\n",
                "line 2, column R: \"45.1\" is above 1.05; measured values are fractions from -0.1 to 1.05 "
                "(--percent reads percentages)"},
        Refusal{"NegativeSigma", "nm,R,sigma_reflectance\n400,0.1,-0.01\n", "column sigma_reflectance: \"-0.01\" is negative"},
        Refusal{"WavelengthsGoBack", "nm,R\n400,0.1\n410,0.1\n405,0.1\n", "line 4, column nm: 405 nm does not follow the line before"},
        Refusal{"WavelengthRepeated", "nm,R\n400,0.1\n400,0.1\n", "line 3, column nm: 400 nm does not follow"},
        Refusal{"MissingWavelength", "nm,R\n400,0.1\n,0.1\n", "line 3, column nm: \"\" is not a wavelength"},
        Refusal{"CellsMissing", "nm,R,T\n400,0.1\n", "leaf.txt line 2: 2 cells for the 3 columns of the header"},
        // Without its closing quote a cell takes the rest of the line.
        Refusal{"QuoteNotClosed", "nm,R,T\n400,\"0.1,0.2\n", "leaf.txt line 2: 2 cells for the 3 columns of the header"},
        Refusal{"QuotedNotANumber", kGood + "605,\"0.1,2\"\n", "leaf.txt line 43, column R: \"0.1,2\" is not a number"},
        Refusal{"ZeroSigma", "nm,R,sigma_reflectance\n400,0.1,0\n", "a standard deviation of 0"},
        // Measured wavelengths count, not the grid samples between them.
        Refusal{"FourWavelengths", "nm,R,T\n400,0.1,0.1\n1000,0.5,0.4\n1600,0.4,0.4\n2500,0.1,0.1\n",
                "leaf.txt: 4 measured wavelengths inside 400 to 2500 nm: too sparse to fit as samples of the spectrum, "
                "which needs at least 20"},
        Refusal{"NineteenWavelengths", table("nm,R", ',', 381, 418, 1, {columnR}),
                "leaf.txt: 19 measured wavelengths inside 400 to 2500 nm: too sparse"},
        Refusal{"OutsideTheGrid", table("nm,R", ',', 300, 399, 1, {columnR}), "leaf.txt: 0 measured wavelengths"},
        Refusal{"BadWidth", "nm,R,fwhm\n400,0.1,-3\n", "leaf.txt line 2, column fwhm: \"-3\" is not a width"},
        Refusal{"MissingWidth", table("nm,R,fwhm", ',', 500, 600, 5, {columnR, [](int nm) { return nm == 550 ? std::string() : std::string("10"); }}),
                "leaf.txt line 12: no FWHM for 550 nm"}),
    [](const auto& row) { return std::string(row.param.name); });

// Dark-corrected instruments read a little below 0 and a little above 1:
// those values are measurements and are used as they stand.
TEST(MeasuredSpectrumReader, ValuesSlightlyOutsideZeroToOneAreUsedAsMeasured) {
    // The low text goes into the T column and the high one into the R column of the same row, so
    // both ends of the range are tried in one parse.
    struct Case {
        const char* low;
        const char* high;
        bool percent;
        // What must be stored, always as fractions: in a percent case "-10" gives -0.1 and "105"
        // gives 1.05.
        double lowFraction, highFraction;
    };
    // The second and fourth cases are the limits themselves, which shows that they are inclusive
    // in either unit.
    const Case cases[] = {
        {"-0.001", "1.002", false, -0.001, 1.002},
        {"-0.1", "1.05", false, -0.1, 1.05},
        {"-0.08", "1.0", false, -0.08, 1.0},
        {"-10", "105", true, -0.1, 1.05},
        {"-0.3", "100.2", true, -0.003, 1.002},
    };
    for (const Case& c : cases) {
        // 41 ordinary rows come first so that the spectrum has at least 20 wavelengths; the row
        // under test follows them at 605 nm.
        std::string text = table("nm,R,T", ',', 400, 600, 5, {columnR, columnT});
        text += std::string("605,") + c.high + "," + c.low + "\n";
        // A percent case replaces the whole text, so that the ordinary rows are percentages as
        // well, 30 and 40. The row under test is appended again with the same order of cells.
        if (c.percent) text = table("nm,R,T", ',', 400, 600, 5, {[](int) { return std::string("30"); },
                                                                  [](int) { return std::string("40"); }}) +
                              "605," + c.high + "," + c.low + "\n";
        MeasuredSpectrum m = parse(text, c.percent);
        // Sample 41 is 400 + 5 * 41 = 605 nm, the appended row itself, so the value is neither
        // interpolated nor clamped to 0 or 1.
        EXPECT_DOUBLE_EQ(m.reflectance.value[41], c.highFraction) << c.high;
        EXPECT_DOUBLE_EQ(m.transmittance.value[41], c.lowFraction) << c.low;
    }
}

// The error must carry its details as fields and not only as text, so that a caller can tell one
// rule from another without parsing the message.
TEST(MeasuredSpectrumReader, ARefusedCellCarriesItsRulePlaceAndText) {
    const std::pair<std::string, CellRule> cases[] = {
        {"605,-0.2\n", CellRule::BelowRange},
        {"605,1.2\n", CellRule::AboveRange},
        {"605,dark\n", CellRule::NotANumber},
        {"605,inf\n", CellRule::NotFinite},
    };
    for (const auto& [row, rule] : cases) {
        try {
            parse(kGood + row);
            ADD_FAILURE() << row;
        } catch (const MeasuredSpectrumError& e) {
            EXPECT_EQ(e.rule, rule) << row;
            EXPECT_EQ(e.place().file, "leaf.txt");
            EXPECT_EQ(e.place().line, 43u);
            EXPECT_EQ(e.place().column, "R");
            // Cuts the cell out of the row: the 4 characters of "605," come before it and the line
            // end after it. "605,-0.2\n" has 9 characters, so 4 are taken from position 4, giving
            // "-0.2".
            EXPECT_EQ(e.cell, row.substr(4, row.size() - 5));
        }
    }
    // With percent the limits and the unit in the message must change too. The single row would
    // also be too sparse for a spectrum, but the refused cell has to be reported first.
    try {
        parse("nm,R\n400,-11\n", true);
        ADD_FAILURE() << "-11 % accepted";
    } catch (const MeasuredSpectrumError& e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("\"-11\" is below -10; measured values are percentages from -10 to 105"));
        EXPECT_TRUE(e.percent);
    }
}

// Rows before 400 nm and after 2500 nm are dropped as they are read, but for
// the two that the grid's ends are interpolated from.
TEST(MeasuredSpectrumReader, RowsOutsideTheGridChangeNothingButTheEndsTheyReach) {
    // Rows from first to last, both included; the margin of 1e-9 keeps last in even if the sum of
    // steps were rounded. The values have at most six decimals at steps of 0.25 nm, which is what
    // std::to_string writes.
    auto rows = [](double first, double last, double step) {
        std::string text;
        for (double nm = first; nm <= last + 1e-9; nm += step) {
            double value = 0.3 + 1e-4 * nm;
            text += std::to_string(nm) + "," + std::to_string(value) + "\n";
        }
        return text;
    };
    // No row falls on a grid sample: 400 nm has to come from 399.5 and 400.5, and 2500 nm from
    // 2499.5 and 2500.5. Dropping 399.5 because it is below 400 would leave the first sample
    // without a neighbour.
    MeasuredSpectrum inside = parse("nm,R\n" + rows(398.5, 2501.5, 1));
    // The three runs follow each other upwards, 397.5 before 398.5 and 2501.5 before 2502.5,
    // because a wavelength that goes back is refused.
    MeasuredSpectrum around = parse("nm,R\n" + rows(100.5, 397.5, 0.25) + rows(398.5, 2501.5, 1) +
                                    rows(2502.5, 4000.5, 0.25));
    for (int i = 0; i < kSampleCount; ++i) {
        // Tells a sample that got no value apart from one that got a different value.
        EXPECT_FALSE(std::isnan(around.reflectance.value[i])) << i;
        EXPECT_DOUBLE_EQ(around.reflectance.value[i], inside.reflectance.value[i]) << i;
    }
}

TEST(MeasuredSpectrumReader, AFileThatCannotBeOpenedIsAFileError) {
    TempDir dir;
    // The second path is the folder itself. On Linux a file stream can open a folder and fail only
    // when it reads, so this case needs its own check to be reported as not opened, not as an
    // empty file.
    for (const std::string& path : {dir.file("missing.txt"), dir.path().string()}) {
        try {
            readMeasuredSpectrum(path, {});
            ADD_FAILURE() << path;
        } catch (const MeasuredSpectrumError& e) {
            EXPECT_EQ(e.kind(), foliara::ErrorKind::File);
            EXPECT_THAT(std::string(e.what()), HasSubstr(path + ": the file could not be opened"));
        }
    }
}

// Arrays go through the same interpolation and range rules as a file, but have no lines or
// columns, so an error names the array and the index.
TEST(MeasuredSpectrumReader, ArraysFollowTheFileRules) {
    std::vector<double> w, r;
    for (int nm = 400; nm <= 700; nm += 2) w.push_back(nm), r.push_back(linearR(nm));
    MeasuredSpectrum m = spectrumFromArrays({w, r, {}, {}, {}}, "spectrum", {false, "percent=True"});
    // The input has even wavelengths only, so sample 3, 415 nm, is interpolated between 414 and
    // 416.
    EXPECT_NEAR(m.reflectance.value[3], linearR(415), 1e-12);
    // Sample 61 is 705 nm, just past the last input at 700.
    EXPECT_TRUE(std::isnan(m.reflectance.value[61]));
    // As a fraction 60 is far above 1.05. The message must quote the hint given in the options,
    // here in the form a caller of the array function would write.
    r[5] = 60;
    try {
        spectrumFromArrays({w, r, {}, {}, {}}, "spectrum", {false, "percent=True"});
        FAIL();
    } catch (const MeasuredSpectrumError& e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("spectrum: reflectance[5]"));
        EXPECT_THAT(std::string(e.what()), HasSubstr("percent=True reads percentages"));
    }
}

// One row of the table is one spectrum, with the wavelength in the column's name. The R_ columns
// cover the whole grid, the T_ columns only 500 to 900 nm every 10 nm, so the quantities can have
// different wavelengths.
TEST(SpectrumRowsReader, BatchRowsWithCarriedColumnsAndRinfIgnored) {
    std::string header = "plot,Rinf_400";
    std::string row1 = "a,0.9", row2 = "b,0.9";
    for (int nm = 400; nm <= 2500; nm += 5) {
        header += ",R_" + std::to_string(nm);
        row1 += "," + fixed(linearR(nm));
        // The second spectrum is half the first and lacks its value at 1000 nm, so a mix-up of
        // rows and a bridged gap both show.
        row2 += "," + (nm == 1000 ? std::string("nan") : fixed(linearR(nm) / 2));
    }
    for (int nm = 500; nm <= 900; nm += 10) {
        header += ",T_" + std::to_string(nm);
        row1 += "," + fixed(linearT(nm));
        // The second row has all its T_ cells, but empty: the number of cells must still match the
        // header.
        row2 += ",";
    }
    // The empty line between the rows must be skipped and not counted, so the second spectrum is
    // row 2 below.
    std::istringstream in(header + "\n" + row1 + "\n\n" + row2 + "\n");
    SpectrumRowsReader reader(in, "rows.csv", {});
    // Rinf_400 is neither read as reflectance nor carried; only plot is.
    EXPECT_THAT(reader.carriedColumns(), testing::ElementsAre("plot"));
    std::vector<SpectrumRow> rows;
    reader.readChunk(10, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].row, 2u);
    EXPECT_EQ(rows[1].spectrum.source, "rows.csv row 2");
    EXPECT_THAT(rows[1].carried, testing::ElementsAre("b"));
    EXPECT_DOUBLE_EQ(rows[0].spectrum.reflectance.value[120], 0.2);
    // The neighbours hold linearR(995) / 2 and linearR(1005) / 2, and their mean is the sum over
    // 4: (0.1995 + 0.2005) / 4 = 0.1.
    EXPECT_NEAR(rows[1].spectrum.reflectance.value[120], (linearR(995) + linearR(1005)) / 4, 1e-9)
        << "a nan cell is skipped";
    // Sample 21 is 505 nm, midway between the columns T_500 and T_510.
    EXPECT_NEAR(rows[0].spectrum.transmittance.value[21], linearT(505), 1e-9);
    EXPECT_TRUE(std::isnan(rows[0].spectrum.transmittance.value[101])) << "beyond 900 nm";
    EXPECT_TRUE(std::isnan(rows[1].spectrum.transmittance.value[40]));
    // At the end of the input a further call must empty the vector, not leave the earlier rows in
    // it; that is how a reading loop knows it is done.
    reader.readChunk(10, rows);
    EXPECT_TRUE(rows.empty());
}

// A carried cell in double quotes may hold commas and quotes ("" for one),
// and comes out as its text; a quoted header name is the name.
TEST(SpectrumRowsReader, QuotedCellsHoldCommasAndQuotes) {
    // Without the C++ escapes the carried cells read "north, 3" and "said ""dry""", each in its
    // outer quotes. Splitting at every comma would give one cell too many and shift the spectrum.
    std::string header = "\"plot\",note";
    std::string row = "\"north, 3\",\"said \"\"dry\"\"\"";
    for (int nm = 400; nm <= 2500; nm += 5) {
        header += ",\"R_" + std::to_string(nm) + "\"";
        row += ",\"" + fixed(linearR(nm)) + "\"";
    }
    std::istringstream in(header + "\n" + row + "\n");
    SpectrumRowsReader reader(in, "rows.csv", {});
    EXPECT_THAT(reader.carriedColumns(), testing::ElementsAre("plot", "note"));
    std::vector<SpectrumRow> rows;
    reader.readChunk(10, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_THAT(rows[0].carried, testing::ElementsAre("north, 3", "said \"dry\""));
    EXPECT_DOUBLE_EQ(rows[0].spectrum.reflectance.value[120], 0.2);
}

// A fault in the header concerns every row, so it is thrown as an error; a fault in one row is
// only noted in that row, as the next test shows.
TEST(SpectrumRowsReader, RefusesWhatIsNotASpectrumTable) {
    const std::pair<std::string, const char*> bad[] = {
        {"plot,height\na,3\n", "rows.csv line 1: no R_<nm> or T_<nm> columns"},
        {"R_500,R_400\n0.1,0.1\n", "column \"R_400\" does not follow the R_ column before it"},
    };
    for (const auto& [text, message] : bad) {
        try {
            // Construction and reading are both inside the try, so the test does not depend on
            // which of them refuses the table.
            std::istringstream in(text);
            SpectrumRowsReader reader(in, "rows.csv", {});
            std::vector<SpectrumRow> rows;
            reader.readChunk(10, rows);
            ADD_FAILURE() << "accepted " << text;
        } catch (const MeasuredSpectrumError& e) {
            EXPECT_THAT(std::string(e.what()), HasSubstr(message));
        }
    }
}

// A row whose cells are refused comes with its refusal, its number and the
// carried cells it has, and the rows after it are read; an empty row is no
// data, which the fit says, not the reader.
TEST(SpectrumRowsReader, ARefusedRowStopsNoOther) {
    // The header has 42 columns: plot and the 41 wavelengths from 400 to 600 nm.
    std::string header = "plot", good = "a", empty = "b";
    for (int nm = 400; nm <= 600; nm += 5) {
        header += ",R_" + std::to_string(nm);
        good += ",0.3";
        empty += ",";
    }
    // The NotANumber row takes over the first 40 cells of good and ends in x, so the fault is in
    // R_600. TooSparse has two values and 39 empty cells, which makes the full 42, so it is not
    // refused for its cell count first.
    const struct {
        const char* name;
        std::string row;
        std::string refusal;  // empty: read as a spectrum
        bool carried;
    } cases[] = {
        {"CellsMissing", "c,0.1", "rows.csv line 2: 2 cells for the 42 columns", false},
        {"NotANumber", "d" + good.substr(1, good.size() - 5) + ",x", "rows.csv line 2, column R_600: \"x\" is not a number",
         true},
        {"TooSparse", "e,0.1,0.2" + std::string(39, ','), "rows.csv line 2: 2 measured wavelengths inside 400 to 2500 nm: too sparse",
         true},
        {"Empty", empty, "", true},
    };
    for (const auto& c : cases) {
        // The row under test comes before a good one, which shows that reading goes on after it.
        std::istringstream in(header + "\n" + c.row + "\n" + good + "\n");
        SpectrumReadOptions options;
        // Needed for the Empty case: without it a spectrum with no values is refused, and its
        // refusal would not be empty.
        options.acceptNoData = true;
        SpectrumRowsReader reader(in, "rows.csv", options);
        std::vector<SpectrumRow> rows;
        reader.readChunk(10, rows);
        ASSERT_EQ(rows.size(), 2u) << c.name;
        if (c.refusal.empty()) EXPECT_EQ(rows[0].refusal, "") << c.name;
        else EXPECT_THAT(rows[0].refusal, HasSubstr(c.refusal)) << c.name;
        EXPECT_EQ(rows[0].row, 1u) << c.name;
        // A row with the wrong number of cells carries nothing; the other refused rows keep their
        // plot name, so they can still be identified in the output.
        EXPECT_EQ(rows[0].carried.size(), c.carried ? 1u : 0u) << c.name;
        // A refused row must not keep part of its data, though NotANumber has 40 valid cells and
        // TooSparse two.
        EXPECT_FALSE(hasMeasuredValues(rows[0].spectrum)) << c.name;
        EXPECT_EQ(rows[1].row, 2u) << c.name;
        EXPECT_TRUE(rows[1].refusal.empty()) << c.name << ": " << rows[1].refusal;
        EXPECT_DOUBLE_EQ(rows[1].spectrum.reflectance.value[20], 0.3) << c.name;
    }
}

// Without acceptNoData a spectrum without one value is refused as no data,
// not as too sparse, whichever reader and whatever its bands.
TEST(MeasuredSpectrumReaders, RefuseNoDataAsNoData) {
    const std::string noData = "no data: not one measured reflectance or transmittance value";
    // 22 wavelengths from 400 to 2500 nm, more than the 20 a spectrum needs, so only the missing
    // values can be the reason for the refusal.
    std::vector<double> wavelength, nan;
    for (int nm = 400; nm <= 2500; nm += 100) wavelength.push_back(nm), nan.push_back(std::nan(""));
    // Each case is a function of the options because the same input is read twice: refused with
    // the defaults, then accepted with acceptNoData.
    const struct {
        const char* name;
        std::function<MeasuredSpectrum(const SpectrumReadOptions&)> read;
    } cases[] = {
        {"Table", [](const SpectrumReadOptions& o) {
             std::istringstream in("nm,R\n400,nan\n405,\n");
             return parseMeasuredSpectrum(in, "leaf.txt", o);
         }},
        {"HeaderOnly", [](const SpectrumReadOptions& o) {
             std::istringstream in("nm,R\n");
             return parseMeasuredSpectrum(in, "leaf.txt", o);
         }},
        {"Arrays", [&](const SpectrumReadOptions& o) { return spectrumFromArrays({wavelength, nan, {}, {}, {}}, "leaf.txt", o); }},
        {"ArraysInBands", [&](const SpectrumReadOptions& o) {
             SpectrumReadOptions banded = o;
             banded.fwhm = 10;
             return spectrumFromArrays({wavelength, nan, {}, {}, {}}, "leaf.txt", banded);
         }},
    };
    for (const auto& c : cases) {
        try {
            c.read({});
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const MeasuredSpectrumError& e) {
            // The whole text is compared, so nothing about sparseness may be added to it.
            EXPECT_EQ(std::string(e.what()), "leaf.txt: " + noData) << c.name;
        }
        SpectrumReadOptions accepting;
        accepting.acceptNoData = true;
        EXPECT_FALSE(hasMeasuredValues(c.read(accepting))) << c.name;
    }
}

// Both readers on input that is no text table: refused at the first overrun
// (as from /dev/zero or a file of old Mac line ends), and hostile bytes in a
// cell quoted escaped.
TEST(MeasuredSpectrumReaders, AreBoundedAndQuoteInputEscaped) {
    // A row's refusal as the error of the file, for the table's one check.
    auto readRows = [](const std::string& text) {
        std::istringstream in(text);
        SpectrumRowsReader reader(in, "leaf.txt", {});
        std::vector<SpectrumRow> rows;
        reader.readChunk(10, rows);
        // readChunk notes a refused row in the row and does not throw, so the refusal is thrown
        // here. An overlong line is an error of the whole input and comes out of the reader by
        // itself, with its own kind.
        for (const SpectrumRow& row : rows)
            if (!row.refusal.empty()) throw MeasuredSpectrumError(row.refusal);
    };
    auto readOne = [](const std::string& text) { parse(text); };
    // Built with a count, since a string made from a literal would end at the first NUL.
    const std::string endless(kMaxSpectrumLineLength + 10, '\0');
    // A lone carriage return does not end a line, so header and digits form one line, 5 characters
    // over the limit.
    const std::string macLines = "nm,R\r" + std::string(kMaxSpectrumLineLength, '4');
    const std::string oversize = "Could not Read File leaf.txt: line 1 is longer than 1048576 characters";
    std::string endlessRows = "nm,R\n";  // one more row than a spectrum may have
    for (std::size_t k = 1; k <= kMaxMeasuredRows + 1; ++k) endlessRows += std::to_string(k) + ",0.5\n";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> read;
        std::string text;
        std::string message;
        // An overlong line must be reported with kind File; too many rows and refused cells are
        // faults of the content.
        bool fileError;
    } cases[] = {
        {"OneSpectrumFromNulBytes", readOne, endless, oversize, true},
        {"RowsFromNulBytes", readRows, endless, oversize, true},
        {"OneSpectrumOfEndlessRows", readOne, endlessRows,
         "leaf.txt line 1000002: more than 1000000 rows, far more than a measured spectrum has", false},
        {"OneSpectrumWithOldMacLineEnds", readOne, macLines, oversize, true},
        {"ControlBytesInACell", readOne, kGood + std::string("605,\x1b[2J\0\n", 10),
         "column R: \"\\x1b[2J\\x00\" is not a number", false},
        {"RowsControlBytesInACell", readRows, std::string("R_400,R_500\n0.1,\x1b]0;\a\n"),
         "column R_500: \"\\x1b]0;\\x07\" is not a number", false},
        {"ControlByteBeforeAWavelengthThatGoesBack", readOne, std::string("nm;R\n40;0.1\n\f10;0.2\n"),
         "line 3, column nm: 10 nm does not follow the line before", false},
        {"RowsControlBytesInAColumnName", readRows, std::string("R_500,R_\r400\n0.1,0.2\n"),
         "column \"R_\\r400\" does not follow", false},
    };
    for (const Case& c : cases) {
        try {
            c.read(c.text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const MeasuredSpectrumError& e) {
            EXPECT_THAT(std::string(e.what()), HasSubstr(c.message)) << c.name;
            EXPECT_EQ(e.kind() == foliara::ErrorKind::File, c.fileError) << c.name;
        }
    }
}

}  // namespace
}  // namespace foliara
