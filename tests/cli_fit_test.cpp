// foliara-cli fit, run as a user runs it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "model/leaf_parameters.h"
#include "tests/run_process.h"
#include "text/number_text.h"

namespace foliara {
namespace {

using namespace testing_support;
using testing::HasSubstr;

// Cuts at each comma without regard to quotes, so it suits only rows whose cells hold no commas.
// getline also yields nothing after a final comma: "a,b," gives two fields, and an empty line
// gives none.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
}

// The rows of a CSV as maps from column name to cell.
std::vector<std::map<std::string, std::string>> csvRecords(const std::string& text) {
    // Row 0 names the columns. Cells are paired with names up to the shorter of the two rows, so a
    // short row lacks its last columns instead of holding empty ones, and a repeated column name
    // keeps its last cell.
    auto rows = lines(text);
    std::vector<std::map<std::string, std::string>> records;
    // Has to come before rows[0] is read; a text without lines gives no records.
    if (rows.empty()) return records;
    auto header = split(rows[0]);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        auto cells = split(rows[r]);
        std::map<std::string, std::string> record;
        for (std::size_t c = 0; c < header.size() && c < cells.size(); ++c) record[header[c]] = cells[c];
        records.push_back(record);
    }
    return records;
}

// Uses EXPECT because googletest's ASSERT macros cannot be used in a function that returns a
// value. The second count() keeps at() from throwing on an absent column. The NaN returned then
// also fails a caller's EXPECT_NEAR or EXPECT_LT, since comparisons with NaN are false.
double numberIn(const std::map<std::string, std::string>& record, const std::string& column) {
    double value = NAN;
    EXPECT_TRUE(record.count(column)) << column;
    if (record.count(column)) {
        EXPECT_TRUE(parseNumber(record.at(column), value)) << column;
    }
    return value;
}

// The tolerances are scaled by this span, so that parameters of very different size are held to
// the same relative accuracy: over a range of 1 to 10, 1e-4 of the width is 0.0009.
double width(const ParameterInfo& info) { return info.maximum - info.minimum; }

// Round trip: batch turns three known leaves into spectra, and fit --rows has to find those leaves
// again from the batch's own output. No -q is given to fit, so its closing message can be compared
// as a whole.
TEST(CliFit, ABatchTableFitsBackRowByRowWithItsColumnsCarried) {
    TempDir dir;
    writeFile(dir.file("leaves.csv"),
              "chlorophyllContent,waterContent,leafThickness,airSpaceDeterminant\n"
              "80,60,1.3,0.02\n450,380,6.5,0.055\n250,150,2.2,0.03\n");
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "spectra.csv"}).status, 0);
    ProcessResult r = cli(dir, {"fit", "--rows", "spectra.csv", "-o", "fits.csv", "--threads", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Fitted 3 spectra into fits.csv\n");
    auto records = csvRecords(readFile(dir.file("fits.csv")));
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto& record = records[k];
        // Sources are row numbers counted from 1. With two threads at work this also checks that
        // the results stay in the order of the input.
        EXPECT_EQ(record.at("source"), std::to_string(k + 1));
        EXPECT_THAT(record.at("status"), testing::AnyOf("converged", "at bound"));
        // 400 to 2500 nm in steps of 5 is 2100 / 5 + 1 = 421 wavelengths, each with an R and a T:
        // 842 samples.
        EXPECT_EQ(record.at("samples"), "842");
        EXPECT_LT(numberIn(record, "rmse_R"), 1e-9);
        // leaves.csv sets four parameters, but the loop goes through the whole table. The batch
        // must therefore also write the values of the parameters it was not given, or numberIn
        // reports a missing input_ column.
        for (const ParameterInfo& info : kParameterTable) {
            std::string name(info.field);
            // The batch's own parameter columns come through as input_<name>.
            EXPECT_NEAR(numberIn(record, name), numberIn(record, "input_" + name), 1e-4 * width(info))
                << "row " << k + 1 << " " << name;
            // Standard error columns exist for the estimated parameters alone, and cellDiameter is
            // not estimated unless --free asks for it.
            EXPECT_EQ(record.count(name + "_se"), name == "cellDiameter" ? 0u : 1u) << name;
        }
        EXPECT_GT(numberIn(record, "evaluations"), 0);
    }
}

// Without -o the table goes to standard output, which is why the records are read from r.out. The
// leaf comes from run with two known values, and the same call also writes the fitted spectrum and
// the JSON report.
TEST(CliFit, OneMeasuredFileGivesItsFittedLeafAndTheReport) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out", "--set", "chlorophyllContent=330",
                        "--set", "leafThickness=3.7"}).status, 0);
    ProcessResult r = cli(dir, {"fit", "-q", "-m", "leaf.out", "--fitted", "fitted.out", "--json",
                                "report.json", "--exclude", "1340:1460,1790:1960"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto records = csvRecords(r.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("source"), "leaf.out");
    // The file holds six decimals: the fit comes back to within that rounding.
    EXPECT_NEAR(numberIn(records[0], "chlorophyllContent"), 330, 1e-2);
    // Both ends of a window are excluded: 1340 to 1460 in steps of 5 is 25 wavelengths and 1790 to
    // 1960 is 35. That leaves 361 of 421, counted twice for R and T: 722 samples.
    EXPECT_EQ(records[0].at("samples"), std::to_string(2 * (421 - 25 - 35)));
    // Values, standard errors and RMSEs with at most eight significant digits.
    for (const auto& [column, cell] : records[0]) {
        // The two text columns are skipped, since digits in a file name would be counted as digits
        // of a value.
        if (column == "source" || column == "status") continue;
        std::string digits;
        // Digits of an exponent are not significant ones, so the cell is cut at its "e". Without
        // an "e", find gives npos and substr keeps the whole cell.
        for (char c : cell.substr(0, cell.find('e')))
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        // Leading zeros do not count: 0.0012345678 leaves 12345678, eight digits. For a cell of
        // zeros alone, find_first_not_of gives npos and the erase empties the string, which
        // passes.
        digits.erase(0, digits.find_first_not_of('0'));
        EXPECT_LE(digits.size(), 8u) << column << " = " << cell;
    }

    auto original = lines(readFile(dir.file("leaf.out")));
    auto fitted = lines(readFile(dir.file("fitted.out")));
    // The fitted spectrum has to cover the excluded windows too, as it has as many lines as the
    // original. ASSERT is needed here because the loop below indexes both vectors with the same k.
    ASSERT_EQ(fitted.size(), original.size());
    EXPECT_EQ(fitted[0], "W R refl trans");
    for (std::size_t k = 1; k < fitted.size(); ++k) {
        std::istringstream a(original[k]), b(fitted[k]);
        double wa, wb, values[2][3];
        a >> wa >> values[0][0] >> values[0][1] >> values[0][2];
        b >> wb >> values[1][0] >> values[1][1] >> values[1][2];
        EXPECT_EQ(wa, wb);
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(values[1][q], values[0][q], 3e-6) << original[k];
    }
    std::string report = readFile(dir.file("report.json"));
    EXPECT_THAT(report, HasSubstr("\"source\": \"leaf.out\""));
    EXPECT_THAT(report, HasSubstr("\"chlorophyllContent\": \"mg m-2\""));
    EXPECT_THAT(report, HasSubstr("\"covariance\": [["));
}

// The R and T of a result file of run (W Rinf R T), as a measured table holds them.
struct MeasuredRow {
    // Wavelength in nm, kept as an integer so that tests can pick rows with exact comparisons.
    int nm;
    // Reflectance and transmittance as fractions, not percentages.
    double r, t;
};

// Also reads the files that --fitted writes, because they have the same four columns. The loop
// starts at 1 to pass over the header line.
std::vector<MeasuredRow> measuredRowsOf(const std::string& runFile) {
    std::vector<MeasuredRow> rows;
    const auto text = lines(runFile);
    for (std::size_t k = 1; k < text.size(); ++k) {
        std::istringstream in(text[k]);
        MeasuredRow row{};
        // Read only to move the stream past the second column, which a measured table does not
        // have.
        double rinf;
        in >> row.nm >> rinf >> row.r >> row.t;
        rows.push_back(row);
    }
    return rows;
}

// std::to_string writes six decimals, as many as the result file holds, so values that come
// unchanged from measuredRowsOf lose nothing more on the way back into a table.
std::string measuredTable(const std::vector<MeasuredRow>& rows) {
    std::string table = "nm,R,T\n";
    for (const MeasuredRow& row : rows)
        table += std::to_string(row.nm) + "," + std::to_string(row.r) + "," + std::to_string(row.t) + "\n";
    return table;
}

// A dark-corrected instrument: transmittance a little below 0 in the water
// bands of a thick leaf, reflectance a little above 1 near its reference.
TEST(CliFit, ValuesSlightlyBelowZeroAndAboveOneAreFittedAsMeasured) {
    // The altered values, -0.001 and 1.002, lie outside 0 to 1 but within the accepted range of
    // -0.1 to 1.05, so they must neither be refused nor left out of the sample count.
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out", "--set", "leafThickness=6"}).status, 0);
    std::vector<MeasuredRow> rows = measuredRowsOf(readFile(dir.file("leaf.out")));
    for (MeasuredRow& row : rows) {
        // Eleven wavelengths, 1900 to 1950 in steps of 5. No leaf of the model gives these values
        // exactly, hence the wide tolerance of 0.2 on the thickness below.
        if (row.nm >= 1900 && row.nm <= 1950) row.t = -0.001;
        if (row.nm == 800) row.r = 1.002;
    }
    writeFile(dir.file("dark.csv"), measuredTable(rows));
    ProcessResult r = cli(dir, {"fit", "-q", "-m", "dark.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto records = csvRecords(r.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("samples"), "842") << "every value is used, none dropped or clipped";
    EXPECT_NEAR(numberIn(records[0], "leafThickness"), 6, 0.2);
}

// A glossy leaf: the model's R plus 0.03 at every wavelength. The fit finds
// the surface reflectance (or holds it where told) and the leaf beneath it;
// --fitted writes the spectrum with it, the report its value.
TEST(CliFit, TheSurfaceReflectanceIsFoundOrHeldAndTheFittedSpectrumHasIt) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out", "--set", "chlorophyllContent=330"}).status, 0);
    std::vector<MeasuredRow> rows = measuredRowsOf(readFile(dir.file("leaf.out")));
    // Only R is raised. T stays that of the leaf beneath, which helps to tell a surface offset
    // from a change in the leaf itself.
    for (MeasuredRow& row : rows) row.r += 0.03;
    writeFile(dir.file("glossy.csv"), measuredTable(rows));
    struct Case {
        std::vector<std::string> options;
        bool estimated;
    };
    // First the default, which estimates the surface reflectance, then the option that holds it at
    // 0.03. Both passes write the same fitted.out and report.json, so each has to read them before
    // the next one starts.
    for (const Case& c : {Case{{}, true}, Case{{"--surface-reflectance", "0.03"}, false}}) {
        std::vector<std::string> args{"fit", "-q", "-m", "glossy.csv", "--fitted", "fitted.out", "--json", "report.json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ProcessResult r = cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        auto records = csvRecords(r.out);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NEAR(numberIn(records[0], "surface_reflectance"), 0.03, 1e-5) << c.estimated;
        // A value that was held has no uncertainty to report, so its standard error must not be
        // finite.
        EXPECT_EQ(std::isfinite(numberIn(records[0], "surface_reflectance_se")), c.estimated);
        EXPECT_NEAR(numberIn(records[0], "chlorophyllContent"), 330, 0.1) << c.estimated;
        // Matches only the start of the number, so an estimate such as 0.0299999 passes as well as
        // 0.03.
        EXPECT_THAT(readFile(dir.file("report.json")), HasSubstr("\"surface_reflectance\": 0.0"));
        const std::vector<MeasuredRow> fitted = measuredRowsOf(readFile(dir.file("fitted.out")));
        ASSERT_EQ(fitted.size(), rows.size());
        // Every 40th row is a step of 200 nm: 400, 600 and so on to 2400. The rows compared with
        // already contain the added 0.03, so a fitted spectrum without the surface part would miss
        // by far more than the tolerance.
        for (std::size_t k = 0; k < rows.size(); k += 40) EXPECT_NEAR(fitted[k].r, rows[k].r, 2e-6) << rows[k].nm;
    }
}

// The report says which structure prior the fit used: the specified set
// carries none, so set and none alike fit without; another word is refused
// naming it and the two choices.
TEST(CliFit, TheReportSaysWhichPriorWasUsedAndABadChoiceIsRefused) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out", "--set", "chlorophyllContent=330"}).status, 0);
    // The empty list stands for the default, which has to report the same as the two explicit
    // choices.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--prior", "set"}, {"--prior", "none"}}) {
        std::vector<std::string> args{"fit", "-q", "-m", "leaf.out", "--json", "report.json"};
        args.insert(args.end(), options.begin(), options.end());
        ProcessResult r = cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_THAT(readFile(dir.file("report.json")), HasSubstr("\"prior\": \"none\""));
    }
    ProcessResult r = cli(dir, {"fit", "-q", "-m", "leaf.out", "--prior", "learned"});
    EXPECT_NE(r.status, 0);
    EXPECT_THAT(r.err, HasSubstr("--prior learned: \"learned\" is neither none nor set"));
}

// A coefficient folder's structure_prior.csv: the log air space, the
// thickness (sd 0.5 about 2, the leaf's 3.7), albino and baseline.
std::string structurePriorFile(const std::string& thicknessRow = "leafThickness,2,0,0.25,0,0") {
    return "term,mean,log_airSpaceDeterminant,leafThickness,albinoAbsorption,baselineAbsorption\n"
           "log_airSpaceDeterminant,-3.1,0.09,0,0,0\n" + thicknessRow + "\n"
           "albinoAbsorption,2,0,0,4,0\nbaselineAbsorption,0.0005,0,0,0,1e-6\nweight,1\n";
}

// A folder's prior is the fit's default: its structure moves toward the
// prior's mean, its report says so; --prior none is the fit without the file.
TEST(CliFit, ACoefficientFoldersPriorIsTheDefaultAndNoneSwitchesItOff) {
    // Three fits of one spectrum: with a folder without a prior, with a folder that has one but
    // --prior none, and with that folder's default. The first two must agree, and the third must
    // differ in a known direction.
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out", "--set", "leafThickness=3.7"}).status, 0);
    std::vector<MeasuredRow> rows = measuredRowsOf(readFile(dir.file("leaf.out")));
    for (MeasuredRow& row : rows) row.r += 0.004 * std::sin(row.nm / 37);  // misfit the prior can trade with
    writeFile(dir.file("leaf.csv"), measuredTable(rows));
    // Both folders get the same tables and only one gets a prior file, so that file alone can
    // account for a difference between the fits.
    for (const char* folder : {"plain", "with_prior"})
        ASSERT_EQ(cli(dir, {"tables", "-d", folder}).status, 0);
    writeFile(dir.file("with_prior/structure_prior.csv"), structurePriorFile());
    // Returns the table from standard output and the report as text. The report has to be read at
    // once, because the next call overwrites report.json.
    auto fitted = [&](const char* folder, std::vector<std::string> options) {
        std::vector<std::string> args{"fit", "-q", "-m", "leaf.csv", "--coefficients", folder, "--json", "report.json"};
        args.insert(args.end(), options.begin(), options.end());
        ProcessResult r = cli(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::pair{r.out, readFile(dir.file("report.json"))};
    };
    const auto [plain, plainReport] = fitted("plain", {});
    const auto [none, noneReport] = fitted("with_prior", {"--prior", "none"});
    const auto [prior, priorReport] = fitted("with_prior", {});
    // Compares the whole text of the tables, so switching the prior off must give the same digits
    // as having none.
    EXPECT_EQ(none, plain);
    EXPECT_THAT(noneReport, HasSubstr("\"prior\": \"none\""));
    EXPECT_THAT(priorReport, HasSubstr("\"prior\": {\"source\": \"set\", \"weight\": 1"));
    const double without = numberIn(csvRecords(plain)[0], "leafThickness");
    const double with = numberIn(csvRecords(prior)[0], "leafThickness");
    // The prior's mean is 2 and the leaf's thickness 3.7, which is 1.7 / 0.5 = 3.4 standard
    // deviations away. The result must move toward the mean by more than 0.01, but the measured
    // spectrum must still keep it above 2.
    EXPECT_LT(with, without - 0.01) << "pulled toward 2";
    EXPECT_GT(with, 2);
}

// One faulty file in a coefficient folder and what fit has to say about it. The test joins file
// and message into one expected text, so message begins with the space or colon that follows the
// name.
struct PriorFileCase {
    const char* name;
    std::string text;
    const char* message;  // after the file's path
    // Used by the cases that don't name a file; those about bounds.txt override it.
    const char* file = "structure_prior.csv";
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would list the raw bytes of the struct.
void PrintTo(const PriorFileCase& c, std::ostream* os) { *os << c.name; }

class RefusedPriorFile : public testing::TestWithParam<PriorFileCase> {};

// Writes a complete set with the tables command and then puts the one faulty file into it, so that
// the refusal can only come from that file. Standard output must stay empty: no table may be
// started before the folder has been checked.
TEST_P(RefusedPriorFile, NamesTheFileTheLineAndWhy) {
    const PriorFileCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out"}).status, 0);
    ASSERT_EQ(cli(dir, {"tables", "-d", "set"}).status, 0);
    writeFile(dir.file(std::string("set/") + c.file), c.text);
    ProcessResult r = cli(dir, {"fit", "-q", "-m", "leaf.out", "--coefficients", "set"});
    EXPECT_NE(r.status, 0);
    EXPECT_THAT(r.err, HasSubstr(std::string(c.file) + c.message));
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPriorFile, testing::Values(
    PriorFileCase{"Header", "term,mean\n", " line 1: expected the header term,mean,log_airSpaceDeterminant"},
    PriorFileCase{"NotANumber", structurePriorFile("leafThickness,two,0,0.25,0,0"),
                  " line 3, column mean: \"two\" is not a number"},
    PriorFileCase{"RowsOutOfOrder", structurePriorFile("albinoAbsorption,2,0,0,4,0"),
                  " line 3: expected the row of leafThickness"},
    PriorFileCase{"Asymmetric", structurePriorFile("leafThickness,2,0.01,0.25,0,0"),
                  ": the covariance is not symmetric (rows 3 and 2)"},
    PriorFileCase{"NotPositiveDefinite", structurePriorFile("leafThickness,2,0,-0.25,0,0"),
                  ": the covariance is not positive definite"},
    PriorFileCase{"NoWeight", structurePriorFile().substr(0, structurePriorFile().find("weight")),
                  " line 6: missing (the row of weight)"},
    PriorFileCase{"BoundsWord", "wide\n", ": expected one word, physical or valid (where the set's fits are sought)",
                  "bounds.txt"},
    PriorFileCase{"BoundsTwoWords", "physical valid\n",
                  ": expected one word, physical or valid (where the set's fits are sought)", "bounds.txt"}),
    [](const auto& row) { return std::string(row.param.name); });

// The texts must match the help's own spelling, in which a short and a long name are joined by a
// comma without a space.
TEST(CliFit, HelpListsEveryOption) {
    TempDir dir;
    ProcessResult r = cli(dir, {"fit", "--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* option : {"-m,--measured", "--rows", "-o,--output", "--format", "--fitted", "--json", "--use",
                               "--free", "--fix", "--exclude", "--percent", "--threads",
                               "--coefficients", "--pigment", "--water", "--albino", "--ligcell",
                               "--protein", "--no-range-check", "--quiet"})
        EXPECT_THAT(r.out, HasSubstr(option));
}

// --format names the table's format whatever the output's name, as for batch.
TEST(CliFit, TheFormatOptionOverridesTheName) {
    // Name and format are crossed on purpose: netCDF into a .txt file, then CSV into a .nc file. A
    // choice made from the extension would fail at least the second check.
    TempDir dir;
    std::string spectrum = "nm,R\n";
    for (int nm = 400; nm <= 2500; nm += 10) spectrum += std::to_string(nm) + ",0.3\n";
    writeFile(dir.file("measured.txt"), spectrum);
    ProcessResult r = cli(dir, {"fit", "-q", "-m", "measured.txt", "-o", "fits.txt", "--format", "nc"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A netCDF-4 file is an HDF5 file, whose signature starts with the byte 0x89 and the letters
    // HDF.
    EXPECT_EQ(readFile(dir.file("fits.txt")).substr(0, 4), "\x89HDF");
    r = cli(dir, {"fit", "-q", "-m", "measured.txt", "-o", "fits.nc", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(readFile(dir.file("fits.nc")), testing::StartsWith("source,status,samples,"));
}

// A fit that must fail as a whole. The test puts args after "fit -o <output>", and looks for
// message anywhere in the standard error.
struct BadFit {
    const char* name;
    std::string spectrum;  // written to measured.txt
    std::vector<std::string> args;
    // The exact exit status: 1 in the case where the only file cannot be opened, 2 in the other
    // cases.
    int status;
    const char* message;
};
void PrintTo(const BadFit& c, std::ostream* os) { *os << c.name; }

class CliFitRefusal : public testing::TestWithParam<BadFit> {};

// Goes through each case with a CSV and a netCDF output, as the two must behave alike when the fit
// is refused.
TEST_P(CliFitRefusal, StopsWithAMessageAndLeavesTheOutputAlone) {
    TempDir dir;
    writeFile(dir.file("measured.txt"), GetParam().spectrum);
    for (const char* out : {"fits.csv", "fits.nc"}) {
        // An earlier result stands at the output path, so a command that opened or emptied the
        // file before it had checked its input would be caught.
        writeFile(dir.file(out), "previous\n");
        std::vector<std::string> args{"fit", "-o", out};
        args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
        ProcessResult r = cli(dir, args);
        EXPECT_EQ(r.status, GetParam().status) << out;
        EXPECT_THAT(r.err, HasSubstr(GetParam().message)) << out;
        // The command line's words only: no Python keyword, no formula.
        for (const char* foreign : {"check_ranges", "percent=True", "fixed={", "free=", "a = D"})
            EXPECT_THAT(r.err, testing::Not(HasSubstr(foreign))) << out;
        EXPECT_EQ(readFile(dir.file(out)), "previous\n") << out;
    }
    // The three are measured.txt, fits.csv and fits.nc. An unfinished output, or an f.out written
    // in the --fitted case, would raise the count.
    EXPECT_EQ(filesIn(dir), 3u) << "no temporary file is left behind";
}

// 211 wavelengths of a constant R and no T column. The cases about options use it so that the
// spectrum itself gives no reason for a refusal.
std::string goodSpectrum() {
    std::string text = "nm,R\n";
    for (int nm = 400; nm <= 2500; nm += 10) text += std::to_string(nm) + ",0.3\n";
    return text;
}

// A table of R_400 .. R_600 whose last `bad` rows have -1 at 600 nm, after
// `good` rows of 0.3 and `empty` rows without a value.
std::string rowsWithABadRow(int bad, int good = 0, int empty = 0) {
    // Each row has 41 cells, 400 to 600 nm in steps of 5. The empty row starts as an empty text
    // and gains 40 commas, which makes 41 empty cells.
    std::string header = "R_400", goodRow = "0.3", badRow = "0.3", emptyRow = "";
    for (int nm = 405; nm <= 600; nm += 5) {
        header += ",R_" + std::to_string(nm);
        goodRow += ",0.3";
        badRow += nm == 600 ? ",-1" : ",0.3";
        emptyRow += ",";
    }
    std::string text = header + "\n";
    for (int k = 0; k < good; ++k) text += goodRow + "\n";
    for (int k = 0; k < empty; ++k) text += emptyRow + "\n";
    for (int k = 0; k < bad; ++k) text += badRow + "\n";
    return text;
}

// Spectra that cannot be fitted among others: each gets its status and NaN
// values in the table and the report, the others are fitted, the count goes
// to the standard error and the command succeeds.
struct PartlyFitted {
    // A run with a mixture of usable and unusable spectra. statuses has one entry per spectrum in
    // the order of the input, and its length also fixes the number of rows expected in the table.
    const char* name;
    std::vector<std::string> args;
    // Each row's status: "fitted" for any fit, else its start.
    std::vector<std::string> statuses;
    const char* count;  // on the standard error
};
void PrintTo(const PartlyFitted& c, std::ostream* os) { *os << c.name; }

class CliFitPartly : public testing::TestWithParam<PartlyFitted> {};

// Writes the inputs of all cases each time and lets args choose among them. nowhere.txt is left
// unwritten, since it stands for a file that cannot be opened.
TEST_P(CliFitPartly, FitsTheOthersAndSaysHowManyWereNot) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "good.txt", "--set", "chlorophyllContent=330"}).status, 0);
    writeFile(dir.file("dark.txt"), "nm,R\n400,0.3\n405,dark\n");
    writeFile(dir.file("empty.txt"), "nm,R\n");
    std::string shortSpectrum = "nm,R\n";
    for (int nm = 400; nm <= 1200; nm += 10) shortSpectrum += std::to_string(nm) + ",0.3\n";
    writeFile(dir.file("short.txt"), shortSpectrum);
    writeFile(dir.file("rows.csv"), rowsWithABadRow(1, 2, 1));
    // Two free parameters give two standard error columns, a number that the unfitted text below
    // depends on. --use R fits reflectance alone, the one quantity that all these inputs have in
    // common.
    std::vector<std::string> args{"fit", "-o", "fits.csv", "--json", "report.json", "--free",
                                  "leafThickness,chlorophyllContent", "--use", "R"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ProcessResult r = cli(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().count));
    const auto rows = lines(readFile(dir.file("fits.csv")));
    // One header line and one row per spectrum: a spectrum that was refused still keeps its row
    // and its place.
    ASSERT_EQ(rows.size(), GetParam().statuses.size() + 1);
    const std::string report = readFile(dir.file("report.json"));
    // samples 0, then rmse_R, rmse_T, the nine parameters and the two standard errors NaN, no
    // evaluation, and the surface reflectance and its standard error NaN.
    std::string unfitted = ",0";
    // Two RMSEs, nine parameters and two standard errors make 13. A change to the --free list or
    // to the table's columns changes this count.
    for (int k = 0; k < 13; ++k) unfitted += ",nan";
    unfitted += ",0,nan,nan";
    for (std::size_t k = 0; k < GetParam().statuses.size(); ++k) {
        const std::string& status = GetParam().statuses[k];
        const std::string& row = rows[k + 1];
        if (status == "fitted") {
            // Cell 1 is the status. The plain split is enough here because the statuses of fitted
            // rows contain no commas.
            EXPECT_THAT(split(row).at(1), testing::AnyOf("converged", "at bound", "not identifiable")) << row;
            EXPECT_THAT(row, testing::Not(HasSubstr(",nan,nan,nan,nan"))) << row;
            continue;
        }
        // A refusal holds commas and quotes: its cell is quoted.
        EXPECT_THAT(row, testing::AnyOf(HasSubstr("," + status), HasSubstr(",\"" + status))) << row;
        EXPECT_THAT(row, testing::EndsWith(unfitted)) << row;
        EXPECT_THAT(report, HasSubstr("\"status\": \"" + status)) << status;
    }
    // JSON has no NaN, so an unfitted value appears as null, while the parameter is still marked
    // as free.
    EXPECT_THAT(report, HasSubstr("\"chlorophyllContent\": {\"value\": null, \"free\": true, \"standard_error\": null"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFitPartly,
    testing::Values(
        PartlyFitted{"Files",
                     {"-m", "good.txt", "-m", "dark.txt", "-m", "nowhere.txt", "-m", "empty.txt", "-m", "good.txt"},
                     {"fitted", "refused: dark.txt line 3", "refused: nowhere.txt: the file could not be opened",
                      "no data", "fitted"},
                     "foliara-cli fit: 3 of 5 spectra were not fitted: 1 with no data, 2 refused; their status says "
                     "why, the first's: dark.txt line 3"},
        PartlyFitted{"Rows", {"--rows", "rows.csv"}, {"fitted", "fitted", "no data", "refused: rows.csv line 5"},
                     "foliara-cli fit: 2 of 4 spectra were not fitted: 1 with no data, 1 refused"},
        PartlyFitted{"TooFewSamplesForTheFreeParameters",
                     {"-m", "good.txt", "-m", "short.txt", "--exclude", "400:1200"},
                     {"fitted", "refused: short.txt: 0 samples are left to fit 2 free parameters"},
                     "1 of 2 spectra were not fitted: 0 with no data, 1 refused"}),
    [](const auto& row) { return std::string(row.param.name); });

// FixedOutOfRange and FixedOutsideDomain fix the same thickness of 0.5: --no-range-check lifts the
// valid range of 1 to 10, but not the model's own limit of 1. EveryRowRefused is the counterpart
// of the Rows case above: bad rows beside good ones leave the command successful, but with none
// fitted it ends with status 2. OneFileOfNoData shows that "nan" and an empty cell both count as
// no value, unlike a word such as "dark".
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFitRefusal,
    testing::Values(
        BadFit{"MissingFile", "", {"-m", "nowhere.txt"}, 1, "nowhere.txt: the file could not be opened"},
        BadFit{"NotANumber", "nm,R\n400,0.3\n405,dark\n", {"-m", "measured.txt"}, 2,
               "foliara-cli fit: measured.txt line 3, column R: \"dark\" is not a number"},
        BadFit{"Percentages", "nm,R\n400,30\n", {"-m", "measured.txt"}, 2,
               "is above 1.05; measured values are fractions from -0.1 to 1.05 (--percent reads percentages)"},
        BadFit{"SecondFileBad", "nm,R\n400,0.3\n", {"-m", "measured.txt", "-m", "missing.txt"}, 2,
               "measured.txt: 1 measured wavelength inside 400 to 2500 nm: too sparse"},
        BadFit{"CellDiameterWithAllAbsorption", goodSpectrum(),
               {"-m", "measured.txt", "--free",
                "cellDiameter,chlorophyllContent,waterContent,ligninCelluloseContent,nitrogenContent,"
                "albinoAbsorption,baselineAbsorption"},
               2, "--free: cellDiameter cannot be estimated together with all six absorption terms"},
        BadFit{"UnknownFree", goodSpectrum(), {"-m", "measured.txt", "--free", "colour"}, 2,
               "--free colour: unknown parameter \"colour\""},
        BadFit{"UnknownFixed", goodSpectrum(), {"-m", "measured.txt", "--fix", "colour=1"}, 2,
               "--fix colour=1: unknown parameter \"colour\""},
        BadFit{"NothingLeftFree", goodSpectrum(), {"-m", "measured.txt", "--free", "waterContent", "--fix",
               "waterContent=100"}, 2, "--free and --fix leave no parameter free"},
        BadFit{"ReversedExclude", goodSpectrum(), {"-m", "measured.txt", "--exclude", "1460:1340"}, 2,
               "--exclude 1460:1340: \"1460:1340\" ends before it starts"},
        BadFit{"BadExclude", goodSpectrum(), {"-m", "measured.txt", "--exclude", "1340"}, 2,
               "--exclude 1340: \"1340\" is not a window FIRST:LAST"},
        BadFit{"TransmittanceAskedFor", goodSpectrum(), {"-m", "measured.txt", "--use", "T"}, 2,
               "measured.txt: has no transmittance to fit, which --use asks for"},
        BadFit{"FittedOfTwo", goodSpectrum(), {"-m", "measured.txt", "-m", "measured.txt", "--fitted", "f.out"},
               2, "--fitted writes the fitted leaf of one spectrum"},
        BadFit{"FilesAndRows", goodSpectrum(), {"-m", "measured.txt", "--rows", "measured.txt"}, 2,
               "-m and --rows cannot be combined"},
        BadFit{"NothingToFit", "", {}, 2, "no spectrum to fit"},
        BadFit{"NpyHoldsNoFits", goodSpectrum(), {"-m", "measured.txt", "--format", "npy"}, 2,
               "--format npy: a .npy array holds spectra alone: csv or nc"},
        BadFit{"FixedOutOfRange", goodSpectrum(), {"-m", "measured.txt", "--fix", "leafThickness=0.5"}, 2,
               "--fix leafThickness=0.5: outside its valid range 1 to 10 (--no-range-check accepts it)"},
        BadFit{"FixedOutsideDomain", goodSpectrum(),
               {"-m", "measured.txt", "--no-range-check", "--fix", "leafThickness=0.5"}, 2,
               "--fix leafThickness=0.5: outside the model's domain, 1 and above"},
        BadFit{"EveryRowRefused", rowsWithABadRow(3), {"--rows", "measured.txt"}, 2,
               "none of the 3 spectra could be fitted: 0 with no data, 3 refused; the first: measured.txt line 2, "
               "column R_600: \"-1\" is below -0.1"},
        BadFit{"OneFileOfNoData", "nm,R\n400,nan\n405,\n", {"-m", "measured.txt"}, 2,
               "foliara-cli fit: measured.txt: no data: not one measured reflectance or transmittance value"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace foliara
