// The single-file options of run, batch, fit and plot (--pigment, --water,
// --albino, --ligcell, --protein) replace that one spectrum of the built-in
// tables, or of the set --coefficients names, whatever coefficient files
// the folder the command runs in holds.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "data/coefficient_spectra.h"
#include "tests/run_process.h"

namespace foliara {

// A spectrum by its name in the test's listing.
static void PrintTo(const SpectrumInfo& spectrum, std::ostream* out) { *out << spectrum.name; }

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

struct Command {
    const char* name;
    std::vector<std::string> arguments;  // in a folder of leaves.csv and measured.csv
    const char* output;                  // the file it writes, to compare
};

const Command kCommands[] = {
    {"Run", {"run", "-q", "-o", "out.txt", "--set", "waterContent=150"}, "out.txt"},
    {"Batch", {"batch", "-q", "-i", "leaves.csv", "-o", "out.csv"}, "out.csv"},
    {"Fit", {"fit", "-q", "-m", "measured.csv", "-o", "out.csv"}, "out.csv"},
    {"Plot", {"plot", "-q", "-o", "p.png", "--result", "out.txt"}, "out.txt"},
};

// The base set: what --coefficients says (nothing for the built-in tables)
// and how `tables` writes it.
struct Base {
    const char* name;
    std::vector<std::string> option;
    std::vector<std::string> tables;
};

const Base kBases[] = {
    {"Builtin", {}, {"tables", "-d", "set"}},
    {"Calibrated", {"--coefficients", "calibrated"}, {"tables", "--set", "calibrated", "-d", "set"}},
};

// A coefficient file's numbers, each times factor.
std::string scaled(const std::string& file, double factor) {
    std::istringstream in(file);
    std::string text;
    char number[40];
    for (double value; in >> value;) {
        std::snprintf(number, sizeof number, "%.17g\n", value * factor);
        text += number;
    }
    return text;
}

// "" where the texts are the same, else their first line that differs.
std::string firstDifference(const std::string& text, const std::string& expected) {
    std::vector<std::string> got = lines(text), wanted = lines(expected);
    for (std::size_t k = 0; k < std::max(got.size(), wanted.size()); ++k) {
        std::string a = k < got.size() ? got[k] : "(none)", b = k < wanted.size() ? wanted[k] : "(none)";
        if (a != b) return "line " + std::to_string(k + 1) + ": " + a + " where expected " + b;
    }
    return "";
}

void writeInputs(const TempDir& dir) {
    writeFile(dir.file("leaves.csv"), "leafThickness,waterContent\n1.5,80\n2.5,200\n");
    std::string spectrum = "nm,R,T\n";
    for (int nm = 400; nm <= 2500; nm += 5)
        spectrum += std::to_string(nm) + "," + (nm < 700 ? "0.08" : "0.45") + "," +
                    (nm < 700 ? "0.05" : "0.42") + "\n";
    writeFile(dir.file("measured.csv"), spectrum);
}

// What the command writes in dir with arguments added.
std::string outputOf(const TempDir& dir, const Command& command, const std::vector<std::string>& added) {
    std::vector<std::string> arguments = command.arguments;
    arguments.insert(arguments.end(), added.begin(), added.end());
    ProcessResult r = cli(dir, arguments);
    EXPECT_EQ(r.status, 0) << r.err;
    return readFile(dir.file(command.output));
}

enum class Folder { Decoys, Empty };

// The cases' parts by name, in the test's listing.
void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }
void PrintTo(const Base& base, std::ostream* out) { *out << base.name; }
void PrintTo(Folder folder, std::ostream* out) { *out << (folder == Folder::Decoys ? "beside decoys" : "alone"); }

using Case = std::tuple<Command, Base, SpectrumInfo, Folder>;

class SingleCoefficientFile : public testing::TestWithParam<Case> {};

TEST_P(SingleCoefficientFile, ReplacesOnlyItsSpectrumOfTheBase) {
    const auto& [command, base, spectrum, folder] = GetParam();
    const std::string file = std::string(spectrum.name) + ".dat";

    // The reference: the base set written out, its one file replaced, read as a folder.
    TempDir reference;
    writeInputs(reference);
    ASSERT_EQ(cli(reference, base.tables).status, 0);
    const std::string original = readFile(reference.file("set/" + file));
    const std::string replacement = scaled(original, 0.5);
    const std::string unreplaced = outputOf(reference, command, {"--coefficients", "set"});
    writeFile(reference.file("set/" + file), replacement);
    const std::string expected = outputOf(reference, command, {"--coefficients", "set"});
    ASSERT_NE(expected, unreplaced) << "the replacement changes the result";

    // The same file beside decoys of all five names, or alone.
    TempDir dir;
    writeInputs(dir);
    if (folder == Folder::Decoys)
        for (const SpectrumInfo& decoy : kSpectrumTable) {
            std::string name = std::string(decoy.name) + ".dat";
            writeFile(dir.file(name), scaled(readFile(reference.file("set/" + name)), 1.5));
        }
    writeFile(dir.file("mine.dat"), replacement);
    std::vector<std::string> options = base.option;
    options.insert(options.end(), {"--" + std::string(spectrum.name), "mine.dat"});
    EXPECT_EQ(firstDifference(outputOf(dir, command, options), expected), "");
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    const auto& [command, base, spectrum, folder] = info.param;
    std::string name(spectrum.name);
    name[0] = static_cast<char>(std::toupper(name[0]));
    return std::string(command.name) + base.name + name + (folder == Folder::Decoys ? "BesideDecoys" : "Alone");
}

INSTANTIATE_TEST_SUITE_P(EveryOption, SingleCoefficientFile,
                         testing::Combine(testing::ValuesIn(kCommands), testing::ValuesIn(kBases),
                                          testing::ValuesIn(kSpectrumTable),
                                          testing::Values(Folder::Decoys, Folder::Empty)),
                         caseName);

}  // namespace
}  // namespace foliara
