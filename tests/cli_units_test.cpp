// Contents in the field's units (--units field) and contents that no leaf
// holds in the units given, refused with the unit they likely are in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/run_process.h"
#include "text/number_text.h"

namespace foliara {
namespace {

using namespace testing_support;
using testing::HasSubstr;

// Six leaves simulated with the built-in spectra, and their contents table.
void writeSimulatedLeaves(const TempDir& dir) {
    const char* contents[] = {"100,80,30,0.5", "200,120,40,1", "300,150,50,1.2",
                              "400,200,60,1.5", "250,90,35,0.8", "150,170,45,1.1"};
    std::string table = "file,species,chlorophyll_mg_m2,water_g_m2,dry_matter_g_m2,nitrogen_g_m2\n";
    for (int k = 0; k < 6; ++k) {
        const std::string values = contents[k], file = "leaf" + std::to_string(k) + ".out";
        std::vector<std::string> args = {"run", "-q", "-o", file};
        const char* names[] = {"chlorophyllContent", "waterContent", "ligninCelluloseContent", "nitrogenContent"};
        std::size_t start = 0;
        for (const char* name : names) {
            const std::size_t comma = values.find(',', start);
            args.push_back("--set");
            args.push_back(std::string(name) + "=" + values.substr(start, comma - start));
            start = comma + 1;
        }
        ASSERT_EQ(cli(dir, args).status, 0);
        table += file + ",s" + std::to_string(k % 3) + "," + values + "\n";
    }
    writeFile(dir.file("contents.csv"), table);
}

// The numeric cells of a table's first row by their column.
std::map<std::string, double> cells(const std::vector<std::string>& table) {
    std::map<std::string, double> row;
    std::stringstream header(table.at(0)), values(table.at(1));
    for (std::string name, value; std::getline(header, name, ',') && std::getline(values, value, ',');) {
        double number = 0;
        if (parseNumber(value, number)) row[name] = number;
    }
    return row;
}

struct Refusal {
    const char* name;
    const char* leaves;  // leaves.csv, "" for none
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class UnitsRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(UnitsRefusal, NamesTheValueAndTheUnitsItLikelyIsIn) {
    const Refusal& c = GetParam();
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out"}).status, 0);
    if (*c.leaves) writeFile(dir.file("leaves.csv"), c.leaves);
    ProcessResult r = cli(dir, c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, UnitsRefusal,
    testing::Values(
        Refusal{"WaterInCentimetresToRun", "", {"run", "-o", "out.csv", "--set", "waterContent=0.012"},
                "--set waterContent=0.012 g/m²: far below any leaf; 0.012 cm of water is 120 g/m² (--units field)"},
        Refusal{"ChlorophyllInModelUnitsGivenAsField", "",
                {"run", "-o", "out.csv", "--units", "field", "--set", "chlorophyllContent=350"},
                "--set chlorophyllContent=350 µg/cm²: far above any leaf; 350 mg/m² is 35 µg/cm² (--units model)"},
        Refusal{"DryMatterInGramsPerSquareCentimetreToFit", "",
                {"fit", "-m", "leaf.out", "-o", "out.csv", "--fix", "ligninCelluloseContent=0.004"},
                "--fix ligninCelluloseContent=0.004 g/m²: far below any leaf; 0.004 g/cm² is 40 g/m² (--units field)"},
        Refusal{"NitrogenInGramsPerSquareCentimetreToPlot", "",
                {"plot", "-o", "out.png", "--set", "nitrogenContent=0.0001"},
                "--set nitrogenContent=0.0001 g/m²: far below any leaf; 0.0001 g/cm² is 1 g/m² (--units field)"},
        Refusal{"WaterOfALeafTable", "chlorophyllContent,waterContent\n350,0\n35,0.012\n300,0.008\n",
                {"batch", "-i", "leaves.csv", "-o", "out.csv"},
                "leaves.csv line 3: waterContent=0.012 g/m²: far below any leaf; 0.012 cm of water is 120 g/m² "
                "(--units field)"},
        Refusal{"ALeafTableInModelUnitsReadAsField", "chlorophyllContent,waterContent\n35,0.012\n350,120\n",
                {"batch", "-i", "leaves.csv", "-o", "out.csv", "--units", "field"},
                "leaves.csv line 3: chlorophyllContent=350 µg/cm²: far above any leaf; 350 mg/m² is 35 µg/cm² "
                "(--units model)"},
        Refusal{"AnUnknownUnits", "", {"run", "-o", "out.csv", "--units", "si"},
                "--units \"si\": model (the parameter table's units: mg/m², g/m²) or field (µg/cm², g/cm²)"},
        Refusal{"AnUnknownUnitsOfFit", "", {"fit", "-m", "leaf.out", "-o", "out.csv", "--units", "cgs"},
                "--units \"cgs\": model"}),
    [](const testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST(CliUnits, ZeroAndNoRangeCheckAreTakenAsGiven) {
    TempDir dir;
    // A content left out of a leaf is no unit's mistake.
    EXPECT_EQ(cli(dir, {"run", "-q", "-o", "a.out", "--set", "waterContent=0", "--set", "nitrogenContent=0"}).status, 0);
    EXPECT_EQ(cli(dir, {"run", "-q", "-o", "b.out", "--set", "waterContent=0.012", "--no-range-check"}).status, 0);
    EXPECT_EQ(cli(dir, {"run", "-q", "-o", "c.out", "--set", "waterContent=1"}).status, 0);
    // A lookup table sampled over the valid ranges holds values near 0
    // beside leaves' values: its columns are in the units it is read in.
    writeFile(dir.file("lut.csv"), "nitrogenContent,waterContent,chlorophyllContent\n0.002,120,0.5\n1.5,0.3,300\n");
    EXPECT_EQ(cli(dir, {"batch", "-q", "-i", "lut.csv", "-o", "lut.csv.out", "--format", "csv"}).status, 0);
}

TEST(CliUnits, FieldUnitsGiveTheModelUnitsResults) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "field.out", "--units", "field", "--set", "chlorophyllContent=35", "--set",
                        "waterContent=0.012", "--set", "ligninCelluloseContent=0.004", "--set", "nitrogenContent=0.0001"})
                  .status,
              0);
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "model.out", "--set", "chlorophyllContent=350", "--set", "waterContent=120",
                        "--set", "ligninCelluloseContent=40", "--set", "nitrogenContent=1"})
                  .status,
              0);
    EXPECT_EQ(readFile(dir.file("field.out")), readFile(dir.file("model.out")));

    // A leaf table in field units: the spectra of its model twin, the
    // parameters written as they were given.
    writeFile(dir.file("field.csv"), "chlorophyllContent,waterContent,leafThickness\n35,0.012,2\n");
    writeFile(dir.file("model.csv"), "chlorophyllContent,waterContent,leafThickness\n350,120,2\n");
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "field.csv", "-o", "field_lut.csv", "--units", "field"}).status, 0);
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "model.csv", "-o", "model_lut.csv"}).status, 0);
    const auto field = lines(readFile(dir.file("field_lut.csv"))), model = lines(readFile(dir.file("model_lut.csv")));
    ASSERT_EQ(field.size(), 2u);
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(field[0], model[0]);
    EXPECT_THAT(field[1], testing::StartsWith("40,0.045,2,35,0.012,"));
    EXPECT_THAT(model[1], testing::StartsWith("40,0.045,2,350,120,"));
    const std::size_t spectra = 9;  // the columns after the nine parameters are the spectra
    auto after = [&](const std::string& row) {
        std::size_t at = 0;
        for (std::size_t k = 0; k < spectra; ++k) at = row.find(',', at) + 1;
        return row.substr(at);
    };
    EXPECT_EQ(after(field[1]), after(model[1]));
}

TEST(CliUnits, FitReportsContentsAndTheirErrorsInFieldUnits) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out", "--set", "chlorophyllContent=350", "--set", "waterContent=120"})
                  .status,
              0);
    const std::vector<std::string> fit = {"fit", "-q", "-m", "leaf.out", "--free", "chlorophyllContent,waterContent",
                                          "--threads", "1"};
    auto with = [&](std::vector<std::string> added) {
        std::vector<std::string> args = fit;
        args.insert(args.end(), added.begin(), added.end());
        return args;
    };
    ASSERT_EQ(cli(dir, with({"-o", "model.csv", "--json", "model.json"})).status, 0);
    ProcessResult r = cli(dir, with({"-o", "field.csv", "--json", "field.json", "--units", "field", "--fix",
                                     "nitrogenContent=0.0001"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json = readFile(dir.file("field.json"));
    EXPECT_THAT(json, HasSubstr("\"chlorophyllContent\": \"ug cm-2\", \"waterContent\": \"g cm-2\""));
    EXPECT_THAT(json, HasSubstr("\"nitrogenContent\": \"g cm-2\""));
    EXPECT_THAT(readFile(dir.file("model.json")), HasSubstr("\"chlorophyllContent\": \"mg m-2\""));
    // The same fit, its contents and their standard errors divided by 10
    // (µg/cm²) and 10,000 (g/cm²); the fixed nitrogen as it was given.
    const auto fieldRow = cells(lines(readFile(dir.file("field.csv"))));
    const auto modelRow = cells(lines(readFile(dir.file("model.csv"))));
    const std::pair<const char*, double> columns[] = {
        {"chlorophyllContent", 10}, {"waterContent", 1e4}, {"chlorophyllContent_se", 10},
        {"waterContent_se", 1e4}, {"ligninCelluloseContent", 1e4}, {"nitrogenContent", 1e4}, {"leafThickness", 1}};
    for (const auto& [column, factor] : columns)
        EXPECT_NEAR(fieldRow.at(column) * factor, modelRow.at(column), 1e-7 * modelRow.at(column)) << column;
    EXPECT_NEAR(fieldRow.at("chlorophyllContent"), 35, 1e-4);
    EXPECT_NEAR(fieldRow.at("waterContent"), 0.012, 1e-8);
    EXPECT_EQ(fieldRow.at("nitrogenContent"), 0.0001);

    // plot --fit's results table too.
    r = cli(dir, {"plot", "-o", "fit.png", "--measured", "leaf.out", "--fit", "--free",
                  "chlorophyllContent,waterContent", "--units", "field", "--result", "fitted.out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, testing::ContainsRegex("chlorophyllContent +35 .* ug cm-2"));
    EXPECT_THAT(r.err, testing::ContainsRegex("waterContent +0.012 .* g cm-2"));
}

TEST(CliUnits, ACalibrationThatBettersNothingWritesNoSet) {
    TempDir dir;
    writeSimulatedLeaves(dir);
    std::filesystem::create_directory(dir.file("out"));
    writeFile(dir.file("out/pigment.dat"), "an earlier set\n");
    // The leaves were simulated with the start's spectra: nothing to better.
    ProcessResult r = cli(dir, {"calibrate", "-q", "--contents", "contents.csv", "-o", "out", "--spectra", "water",
                                "--smoothness", "0.01", "--folds", "2", "--threads", "2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("the calibration did not better the fits of its leaves (median RMSE R 0.0000 before,"));
    EXPECT_THAT(r.err, HasSubstr("no set written"));
    EXPECT_THAT(r.err, HasSubstr("--units field"));
    EXPECT_EQ(readFile(dir.file("out/pigment.dat")), "an earlier set\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/water.dat")));
}

TEST(CliUnits, AContentsTableInFieldUnitsIsRefusedUnlessSaid) {
    TempDir dir;
    writeSimulatedLeaves(dir);
    // The same leaves with water and dry matter in g/cm² (cm of water).
    writeFile(dir.file("field.csv"),
              "file,species,chl,ewt,lma,nitrogen_g_m2\nleaf0.out,s0,10,0.008,0.003,0.5\nleaf1.out,s1,20,0.012,0.004,1\n");
    const std::vector<std::string> args = {"calibrate", "-q", "--contents", "field.csv", "-o", "out",
                                           "--content", "chlorophyllContent=chl", "--content", "waterContent=ewt",
                                           "--content", "ligninCelluloseContent=lma"};
    ProcessResult r = cli(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("field.csv line 2, column ewt: waterContent=0.008 g/m²: far below any leaf; "
                                 "0.008 cm of water is 80 g/m² (--units field)"));
    // With --units field the mapped columns are read in µg/cm² and g/cm², the
    // nitrogen column named for g/m² in g/m²; the cells were checked before
    // any spectrum is read, so a bad one further down is refused by row.
    std::vector<std::string> field = args;
    field.insert(field.end(), {"--units", "field"});
    writeFile(dir.file("field.csv"), readFile(dir.file("field.csv")) + "leaf2.out,s2,300,0.015,0.005,1.2\n");
    r = cli(dir, field);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("field.csv line 4, column chl: chlorophyllContent=300 µg/cm²: far above any leaf; "
                                 "300 mg/m² is 30 µg/cm² (--units model)"));
}

std::vector<double> numbersOf(const std::string& text) {
    std::vector<double> numbers;
    std::stringstream in(text);
    for (std::string word; in >> word;) {
        double value = 0;
        EXPECT_TRUE(parseNumber(word, value)) << word;
        numbers.push_back(value);
    }
    return numbers;
}

// The tables in field units are the model's per mg/m² and g/m² times 10 and
// 10,000 (albino has no unit), under names that --coefficients does not
// take for coefficients: a folder of them is refused, not read 10 times off.
TEST(CliUnits, TablesInFieldUnitsAreTheModelsTimesTheFactorAndNeverReadAsCoefficients) {
    TempDir dir;
    for (const char* set : {"builtin", "calibrated"}) {
        ASSERT_EQ(cli(dir, {"tables", "--set", set, "-d", std::string("model-") + set}).status, 0);
        ASSERT_EQ(cli(dir, {"tables", "--set", set, "-d", std::string("field-") + set, "--units", "field"}).status, 0);
        const std::pair<const char*, double> factors[] = {
            {"pigment", 10}, {"water", 1e4}, {"albino", 1}, {"ligcell", 1e4}, {"protein", 1e4}};
        for (auto [name, factor] : factors) {
            const std::string folder = std::string("-") + set + "/";
            EXPECT_FALSE(std::filesystem::exists(dir.file("field" + folder + name + ".dat"))) << name;
            std::vector<double> model = numbersOf(readFile(dir.file("model" + folder + name + ".dat")));
            std::vector<double> field = numbersOf(readFile(dir.file("field" + folder + name + ".field.dat")));
            ASSERT_EQ(model.size(), 421u) << name;
            ASSERT_EQ(field.size(), model.size()) << name;
            for (std::size_t i = 0; i < model.size(); ++i)
                EXPECT_DOUBLE_EQ(field[i], model[i] * factor) << set << " " << name << " sample " << i;
        }
    }
    ProcessResult r = cli(dir, {"run", "-o", "leaf.out", "--coefficients", "field-builtin"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("--coefficients field-builtin holds tables in field units (pigment.field.dat, "
                                 "...), per µg/cm² and g/cm² for other tools; coefficients are read per mg/m² and "
                                 "g/m²: write them with foliara-cli tables without --units field"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("leaf.out")));
    EXPECT_EQ(cli(dir, {"tables", "--units", "cm"}).status, 2);
}

}  // namespace
}  // namespace foliara
