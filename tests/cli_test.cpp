// foliara-cli, run as a user runs it.

#include <signal.h>
#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "tests/run_process.h"

namespace foliara {
namespace {

using namespace testing_support;
using testing::HasSubstr;
namespace fs = std::filesystem;

// The 422 lines are a header and 421 wavelengths: from 400 to 2500 in steps of 5 gives 2100 / 5 +
// 1 = 421. Checking the first and last rows as well as the count catches a shifted range that
// keeps its length.
TEST(CliRun, DefaultsWriteFoliaraOutInTheCurrentFolder) {
    TempDir dir;
    ProcessResult r = cli(dir, {"run"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = lines(readFile(dir.file("foliara.out")));
    ASSERT_EQ(rows.size(), 422u);
    EXPECT_EQ(rows[0], "W R refl trans");
    EXPECT_THAT(rows[1], testing::StartsWith("400 "));
    EXPECT_THAT(rows[421], testing::StartsWith("2500 "));
}

// The name "-" sends the result to standard output, so the same 422 lines have to arrive there and
// the default foliara.out must not appear as well.
TEST(CliRun, StandardOutputAndQuiet) {
    TempDir dir;
    ProcessResult r = cli(dir, {"run", "-o", "-", "--quiet"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out).size(), 422u);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(dir.file("foliara.out")));
}

TEST(CliRun, SettingsChangeTheResult) {
    TempDir dir;
    ProcessResult base = cli(dir, {"run", "-o", "-", "-q"});
    // Two --set options in one command have to add up, not replace each other.
    ProcessResult thick = cli(dir, {"run", "-o", "-", "-q", "--set", "leafThickness=10",
                                    "--set", "chlorophyllContent=600"});
    ASSERT_EQ(thick.status, 0) << thick.err;
    EXPECT_NE(base.out, thick.out);
    // Setting cellDiameter to 40 must change nothing, because 40 is its default. A new default for
    // that parameter needs a new number here.
    ProcessResult same = cli(dir, {"run", "-o", "-", "-q", "--set", "cellDiameter=40"});
    EXPECT_EQ(base.out, same.out);
}

// One command line that is refused before any result is written.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    // Looked for as a part of standard error, so a case may give only the telling words. The cases
    // that end in a line end also pin where the message stops.
    const char* message;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, RefusesWithStatus2AndAMessage) {
    TempDir dir;
    // This file does two jobs: it is the default output that a refused command must leave alone,
    // and in PlotMeasuredNotASpectrum it is the input, whose text "previous" has no wavelength
    // column.
    writeFile(dir.file("foliara.out"), "previous\n");
    ProcessResult r = cli(dir, GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    EXPECT_EQ(readFile(dir.file("foliara.out")), "previous\n");
}

// Some cases name files that do not exist, such as m.csv for --free chloro and missing.csv for the
// window 1460:1340. Expecting the option's message there shows that options are checked before the
// input is opened. NaN has a case of its own because it compares false with both bounds, so a test
// for "below or above" alone would let it through. PlotMeasuredNotASpectrum gives --result so that
// its measured file is not also plot's default result file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    testing::Values(
        UsageCase{"BelowRange", {"run", "--set", "cellDiameter=19"},
                  "cellDiameter = 19 is outside its range 20 to 100"},
        UsageCase{"AboveRange", {"run", "--set", "baselineAbsorption=0.02"},
                  "baselineAbsorption = 0.02 is outside its range 0.0004 to 0.01"},
        UsageCase{"NaN", {"run", "--set", "waterContent=nan"}, "waterContent = nan is outside"},
        UsageCase{"UnknownName", {"run", "--set", "colour=3"}, "unknown parameter \"colour\""},
        UsageCase{"NotANumber", {"run", "--set", "leafThickness=two"}, "\"two\" is not a number"},
        UsageCase{"NoEquals", {"run", "--set", "leafThickness"}, "expected NAME=VALUE"},
        UsageCase{"UnknownOption", {"run", "--colour"}, "foliara-cli run: unknown option \"--colour\"\n"},
        UsageCase{"OptionMisspelt", {"run", "--sett", "x=1"},
                  "foliara-cli run: unknown option \"--sett\" (did you mean --set?)\n"
                  "foliara-cli run: see \"foliara-cli run --help\"\n"},
        UsageCase{"ParameterAsAnOption", {"run", "--WaterContent=3"},
                  "unknown option \"--WaterContent=3\" (did you mean --set waterContent=VALUE?)"},
        UsageCase{"CommandMisspelt", {"rnu"}, "foliara-cli: unknown command \"rnu\" (did you mean run?)"},
        UsageCase{"ParameterMisspelt", {"run", "--set", "chlorophyllContnt=3"},
                  "unknown parameter \"chlorophyllContnt\" (did you mean chlorophyllContent?)"},
        UsageCase{"ParameterCut", {"fit", "-m", "m.csv", "--free", "chloro"},
                  "--free chloro: unknown parameter \"chloro\" (did you mean chlorophyllContent?)"},
        UsageCase{"RequiredOption", {"batch", "-o", "x.csv"}, "foliara-cli batch: --input is required"},
        UsageCase{"NoCommand", {}, "foliara-cli: A subcommand is required"},
        UsageCase{"PlotBelowRange", {"plot", "-o", "p.png", "--set", "cellDiameter=19"},
                  "cellDiameter = 19 is outside its range 20 to 100"},
        UsageCase{"PlotWithoutPicture", {"plot"}, "--output"},
        UsageCase{"PlotFitWithoutSpectrum", {"plot", "-o", "p.png", "--fit"}, "need --measured"},
        UsageCase{"PlotFreeWithoutFit",
                  {"plot", "-o", "p.png", "--measured", "foliara.out", "--free", "leafThickness"},
                  "add --fit"},
        UsageCase{"PlotFitReversedWindow",
                  {"plot", "-o", "p.png", "--measured", "missing.csv", "--fit", "--exclude", "1460:1340"},
                  "\"1460:1340\" ends before it starts"},
        UsageCase{"PlotPercentWithoutSpectrum", {"plot", "-o", "p.png", "--percent"}, "add --measured"},
        UsageCase{"PlotMeasuredNotASpectrum", {"plot", "-o", "p.png", "--measured", "foliara.out", "--result", "r.out"},
                  "foliara.out line 1: no wavelength column"}),
    [](const auto& row) { return std::string(row.param.name); });

// Each kind of the library's errors that reaches the command line's one
// catch: its status and its message, the whole of standard error on one line.
struct ErrorKindCase {
    const char* name;
    // Paths are relative to the run's folder and may lie in "set", which the test fills before it
    // writes these.
    std::vector<std::pair<std::string, std::string>> files;  // written first: name, content
    // Must hold at least the command's name, since the test inserts -q right after it.
    std::vector<std::string> args;
    // In these cases 1 means that a file could not be opened, and 2 that its content or an option
    // was refused.
    int status;
    // Compared as a whole, line end included, so any extra line on standard error fails the case.
    const char* err;
};
void PrintTo(const ErrorKindCase& c, std::ostream* os) { *os << c.name; }

class CliErrorKind : public testing::TestWithParam<ErrorKindCase> {};

TEST_P(CliErrorKind, ExitsWithItsStatusAndItsOneLineMessage) {
    TempDir dir;
    // This comes before the case's own files: it creates the folder "set" with a complete set of
    // coefficients, of which a case then spoils one file.
    ASSERT_EQ(cli(dir, {"tables", "-d", "set"}).status, 0);
    for (const auto& [name, content] : GetParam().files) writeFile(dir.file(name), content);
    std::vector<std::string> args = GetParam().args;
    // Progress messages would break the exact comparison of standard error. For example {"run",
    // "--coefficients", "set"} becomes {"run", "-q", "--coefficients", "set"}.
    args.insert(args.begin() + 1, "-q");
    ProcessResult r = cli(dir, args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.err, GetParam().err);
}

// The band set cases name a leaves.csv that is never written, so their messages also show that the
// bands are read before the leaf table. In the same way OptionRefused gets its message about --use
// although spectrum.csv does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliErrorKind,
    testing::Values(
        ErrorKindCase{"SetCalibrationRefused", {{"set/cell_diameter.dat", "abc\n"}}, {"run", "--coefficients", "set"}, 2,
                      "foliara-cli run: set/cell_diameter.dat: expected one cell diameter in micrometres, a positive "
                      "number\n"},
        ErrorKindCase{"BandSetUnopenable", {}, {"batch", "-i", "leaves.csv", "-o", "x.csv", "--bands", "nosuch"}, 1,
                      "foliara-cli batch: \"nosuch\" is neither a shipped sensor (sentinel-2a, sentinel-2b, "
                      "sentinel-2c, landsat-7, landsat-8, landsat-9, modis) nor a file that can be opened\n"},
        ErrorKindCase{"BandSetRefused", {{"bands.csv", "band,center_nm,fwhm_nm\nb1,abc,10\n"}},
                      {"batch", "-i", "leaves.csv", "-o", "x.csv", "--bands", "bands.csv"}, 2,
                      "foliara-cli batch: bands.csv line 2, column center_nm: \"abc\" is not a number\n"},
        ErrorKindCase{"CalibrationLeavesUnopenable", {}, {"calibrate", "--contents", "nosuch.csv", "-o", "out"}, 1,
                      "foliara-cli calibrate: Could not Open File nosuch.csv\n"},
        ErrorKindCase{"CalibrationLeavesRefused", {{"contents.csv", "file,chlorophyll_ug_cm2\n"}},
                      {"calibrate", "--contents", "contents.csv", "-o", "out"}, 2,
                      "foliara-cli calibrate: contents.csv: no column \"species\" (the group a leaf is held out "
                      "with); the header has file, chlorophyll_ug_cm2\n"},
        ErrorKindCase{"MeasuredSpectrumUnopenable", {}, {"fit", "-m", "nosuch.csv", "-o", "fits.csv"}, 1,
                      "foliara-cli fit: nosuch.csv: the file could not be opened: No such file or directory\n"},
        ErrorKindCase{"MeasuredSpectrumRefused", {{"spectrum.csv", "x,y\n"}}, {"fit", "-m", "spectrum.csv", "-o", "fits.csv"},
                      2, "foliara-cli fit: spectrum.csv line 1: no wavelength column (wavelength, wavelength_nm, nm or W) and no band column (band)\n"},
        ErrorKindCase{"LeafTableRefused", {{"leaves.csv", "leafThickness\nx\n"}}, {"batch", "-i", "leaves.csv", "-o", "x.csv"},
                      2, "foliara-cli batch: leaves.csv line 2: field leafThickness: \"x\" is not a number\n"},
        ErrorKindCase{"OptionRefused", {}, {"fit", "-m", "spectrum.csv", "--use", "RTT"}, 2,
                      "foliara-cli fit: --use RTT: R, T or RT\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CliRun, ParameterNamesAreTakenInAnyCase) {
    TempDir dir;
    ProcessResult canonical = cli(dir, {"run", "-q", "-o", "-", "--set", "chlorophyllContent=350"});
    ProcessResult shouted = cli(dir, {"run", "-q", "-o", "-", "--set", "CHLOROPHYLLCONTENT=350"});
    ASSERT_EQ(shouted.status, 0) << shouted.err;
    EXPECT_EQ(shouted.out, canonical.out);
    // Without this check the comparison above would also pass if both spellings were ignored and
    // two default leaves were simulated.
    EXPECT_NE(shouted.out, cli(dir, {"run", "-q", "-o", "-"}).out);
    // The columns are in another order and another case than the program's own, to show that the
    // output's header takes neither from the input.
    writeFile(dir.file("leaves.csv"), "leafthickness,CellDiameter\n2,30\n");
    // The name "-" has no ending that could tell the format, so --format gives it.
    ProcessResult batch = cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "-", "--format", "csv"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    // Cuts the header at the first comma after leafThickness. That name starts at 13 + 20 = 33 and
    // is 13 letters long, so the cut is at 46 and leaves the first three columns.
    EXPECT_EQ(batch.out.substr(0, batch.out.find(',', batch.out.find("leafThickness"))),
              "cellDiameter,airSpaceDeterminant,leafThickness");
    // Names that differ only in case are the same parameter, so this table has one column twice
    // and is refused.
    writeFile(dir.file("twice.csv"), "leafThickness,LEAFTHICKNESS\n2,3\n");
    EXPECT_THAT(cli(dir, {"batch", "-i", "twice.csv", "-o", "x.csv"}).err, HasSubstr("appears twice"));
}

// A cellDiameter of 5 is below the range of 20 to 100 that CliUsage sees enforced. Only the status
// is checked, as no particular result is promised for such values.
TEST(CliRun, NoRangeCheckAcceptsOutOfRangeValues) {
    TempDir dir;
    ProcessResult r = cli(dir, {"run", "-q", "--no-range-check", "--set", "cellDiameter=5",
                                "--set", "airSpaceDeterminant=0.2"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// The cases are built when the tests are registered, before any run's folder exists. Both members
// are therefore functions, called with the folder once the test has made it.
struct FileFailure {
    const char* name;
    // Changes the folder as the case needs and returns the command's arguments.
    std::function<std::vector<std::string>(const TempDir&)> setUp;
    std::function<std::string(const TempDir&)> message;
};
void PrintTo(const FileFailure& c, std::ostream* os) { *os << c.name; }

class CliFileFailure : public testing::TestWithParam<FileFailure> {};

// Status 1 covers more than files that cannot be opened: a coefficient file with a stray word or
// too many numbers ends with it too.
TEST_P(CliFileFailure, ReportsWithStatus1AndKeepsThePreviousResult) {
    TempDir dir;
    // The coefficients and the previous result have to be there before setUp runs, because cases
    // remove or edit the one and take the write permission from the other.
    ASSERT_EQ(cli(dir, {"tables", "-d", "coefficients"}).status, 0);
    writeFile(dir.file("foliara.out"), "previous\n");
    std::vector<std::string> args = GetParam().setUp(dir);
    ProcessResult r = cli(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(GetParam().message(dir)));
    EXPECT_EQ(readFile(dir.file("foliara.out")), "previous\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFileFailure,
    testing::Values(
        FileFailure{"MissingFolder",
                    [](const TempDir&) {
                        return std::vector<std::string>{"run", "-o", "nowhere/foliara.out"};
                    },
                    [](const TempDir&) {
                        return std::string("Could not Open File nowhere/foliara.out");
                    }},
        FileFailure{"ReadOnlyResultFile",
                    [](const TempDir& d) {
                        // Replaces the whole mode, so the file is left readable by its owner and
                        // nothing else, while its folder stays writable. Renaming a new file over
                        // it would need only the folder's permission, so the case shows that the
                        // file's own mode counts.
                        fs::permissions(d.file("foliara.out"), fs::perms::owner_read);
                        return std::vector<std::string>{"run"};
                    },
                    [](const TempDir&) { return std::string("Could not Open File foliara.out"); }},
        FileFailure{"MissingMeasuredSpectrum",
                    [](const TempDir&) {
                        return std::vector<std::string>{"plot", "-o", "p.png", "--measured", "none.csv"};
                    },
                    [](const TempDir&) {
                        return std::string("none.csv: the file could not be opened: No such file or directory");
                    }},
        FileFailure{"FullDisk",
                    [](const TempDir&) {
                        // On Linux /dev/full opens normally and fails each write with "no space
                        // left". The message expected is therefore about writing, not opening.
                        return std::vector<std::string>{"run", "-o", "/dev/full"};
                    },
                    [](const TempDir&) { return std::string("Could not Write File /dev/full"); }},
        FileFailure{"MissingWaterFile",
                    [](const TempDir& d) {
                        // The other four files stay in place. A missing one has to be an error:
                        // filling in the built-in table unnoticed would mix two sets of
                        // coefficients.
                        fs::remove(d.file("coefficients/water.dat"));
                        return std::vector<std::string>{"run", "--coefficients", "coefficients"};
                    },
                    [](const TempDir&) {
                        return std::string("Could not Open File coefficients/water.dat: No such file or directory");
                    }},
        FileFailure{"UnreadableCoefficientFile",
                    [](const TempDir& d) {
                        // Linux lets a directory be opened for reading and fails only the read,
                        // yet the message expected is that of a failed open. The option --ligcell
                        // replaces just one file of the set given by --coefficients.
                        fs::create_directory(d.file("folder.dat"));
                        return std::vector<std::string>{"run", "--coefficients", "coefficients",
                                                        "--ligcell", "folder.dat"};
                    },
                    [](const TempDir&) { return std::string("Could not Open File folder.dat: Is a directory"); }},
        FileFailure{"StrayWord",
                    [](const TempDir& d) {
                        std::string text = readFile(d.file("coefficients/albino.dat"));
                        // Numbers are counted from 1: 0.001 is the first, so "oops" is reported as
                        // number 2. The rest of the file stays valid, so nothing else can be the
                        // cause.
                        writeFile(d.file("coefficients/albino.dat"), "0.001 oops " + text);
                        return std::vector<std::string>{"run", "--coefficients", "coefficients"};
                    },
                    [](const TempDir&) {
                        return std::string("Could not Read File coefficients/albino.dat: number "
                                           "2, \"oops\", is not a number");
                    }},
        FileFailure{"FiveHundredAndOneNumbers",
                    [](const TempDir& d) {
                        std::string text;
                        // One more than the limit of 500. The tables that the program writes
                        // itself have 421 numbers and stay well below it.
                        for (int k = 0; k < 501; ++k) text += "0.0001\n";
                        writeFile(d.file("long.dat"), text);
                        return std::vector<std::string>{"run", "--protein", "long.dat",
                                                        "--coefficients", "coefficients"};
                    },
                    [](const TempDir&) {
                        return std::string("Could not Read File long.dat: more than 500 numbers");
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CliTables, FilesReproduceTheBuiltinRunByteForByte) {
    TempDir dir;
    ProcessResult tables = cli(dir, {"tables", "-d", "."});
    ASSERT_EQ(tables.status, 0) << tables.err;
    // One line for each wavelength and no header, hence one fewer than the 422 lines of a result.
    for (const char* name : {"pigment.dat", "water.dat", "albino.dat", "ligcell.dat", "protein.dat"})
        EXPECT_EQ(lines(readFile(dir.file(name))).size(), 421u) << name;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "builtin.out"}).status, 0);
    // Runs without -q, because the progress message checked below is the evidence that the files
    // were read. A run that ignored --coefficients would write the same bytes.
    ProcessResult files = cli(dir, {"run", "-o", "files.out", "--coefficients", "."});
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_THAT(files.err, HasSubstr("Reading water absorption coefficients..."));
    // Holds only while the tables are written with enough digits that reading them back does not
    // change a printed digit of the result.
    EXPECT_EQ(readFile(dir.file("files.out")), readFile(dir.file("builtin.out")));
}

// Width and height from a PNG's header, or {0, 0} when it is not a PNG.
std::pair<unsigned, unsigned> pngSize(const std::string& bytes) {
    // The length is checked first because the height takes up bytes 20 to 23. The 8 bytes compared
    // are the signature that each PNG begins with.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    // Reads four bytes with the highest first, as PNG stores its numbers. A height of 387 is
    // stored as 00 00 01 83, which gives 1 * 256 + 131. The cast matters where char is signed:
    // 0x83 would become -125, and its sign bits would overwrite the bytes already read.
    auto word = [&](size_t at) {
        unsigned value = 0;
        for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // After the signature come the first chunk's length and type, 4 bytes each, so the width
    // starts at 8 + 4 + 4 = 16 and the height at 20.
    return {word(16), word(20)};
}

// The five files have to land directly in the folder where the command runs, as they do for "-d
// .".
TEST(CliTables, AnEmptyFolderNameIsTheCurrentFolder) {
    TempDir dir;
    ProcessResult r = cli(dir, {"tables", "-d", ""});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"pigment.dat", "water.dat", "albino.dat", "ligcell.dat", "protein.dat"})
        EXPECT_EQ(lines(readFile(dir.file(name))).size(), 421u) << name;
}

// A limit on the size of the files the process writes fails its writes as a
// full disk does.
void filesOf4kAtMost() {
    // By default this signal ends a process that writes past the limit. Once it is ignored, the
    // write fails with an error that the program can report. An ignored signal and a resource
    // limit both outlast exec, so they hold for the command when set in the child before it.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit in bytes. It applies to each regular file by itself, not to their sum,
    // and not to a device such as /dev/null.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct PictureCase {
    const char* name;
    // Added after "plot -q -o leaf.png", which the cases share.
    std::vector<std::string> args;
    // Empty where the command needs no special conditions.
    std::function<void()> inChild;
    const char* message;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class CliPlotFailure : public testing::TestWithParam<PictureCase> {};

TEST_P(CliPlotFailure, KeepsThePreviousPicture) {
    TempDir dir;
    writeFile(dir.file("leaf.png"), "previous\n");
    std::vector<std::string> args{"plot", "-q", "-o", "leaf.png"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ProcessResult r =
        StartedProcess(FOLIARA_CLI, args, dir.path().string(), GetParam().inChild).finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    EXPECT_EQ(readFile(dir.file("leaf.png")), "previous\n");
    // The one entry has to be leaf.png itself. This rules out a temporary file left behind, and it
    // works because the cases send the result to /dev/null instead of letting plot create
    // foliara.out here.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Sending the result to /dev/null also keeps it out of the reach of the 4096 byte limit, so in the
// second case the picture is what fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliPlotFailure,
    testing::Values(PictureCase{"CoefficientFileMissing",
                                {"--result", "/dev/null", "--coefficients", "missing"},
                                {},
                                "Could not Open File missing/pigment.dat"},
                    PictureCase{"DiskFullWhileWritingThePicture",
                                {"--result", "/dev/null"},
                                filesOf4kAtMost,
                                "Could not Write File leaf.png"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CliPlot, SavesTheMainWindowsPictureAndWritesTheResultFile) {
    TempDir dir;
    ProcessResult plot = cli(dir, {"plot", "-o", "leaf.png"});
    ASSERT_EQ(plot.status, 0) << plot.err;
    EXPECT_THAT(plot.err, HasSubstr("Wrote leaf.png"));
    // The main window's client area: 395 x 258 dialog units of 6 x 12 pixels.
    EXPECT_EQ(pngSize(readFile(dir.file("leaf.png"))), std::make_pair(593u, 387u));
    // plot was given no --result, so it wrote foliara.out, which has to match what run writes for
    // the same default leaf.
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "run.out"}).status, 0);
    EXPECT_EQ(readFile(dir.file("foliara.out")), readFile(dir.file("run.out")));
}

// plot reads percentages with its own --percent, and --fit prints the
// results box's table: each free parameter's value and standard error.
TEST(CliPlot, PercentAndTheFitsTableOnStandardError) {
    TempDir dir;
    // Only leafThickness differs from the defaults, so the fit below has a known answer, 2.5.
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out", "--set", "leafThickness=2.5"}).status, 0);
    std::istringstream in(readFile(dir.file("leaf.out")));
    std::string header, table = "nm,R,T\n";
    std::getline(in, header);
    // Takes the four columns W, R, refl and trans, and uses the last two. The loop ends at the
    // first failed read, which is the end of the file. The numbers go out with six decimals as
    // percentages, so a fraction keeps eight.
    for (double nm, rinf, r, t; in >> nm >> rinf >> r >> t;)
        table += std::to_string(static_cast<int>(nm)) + "," + std::to_string(100 * r) + "," +
                 std::to_string(100 * t) + "\n";
    writeFile(dir.file("percent.csv"), table);
    // The same file is first read without --percent: the values are too large for fractions, and
    // the refusal has to name the option that helps.
    ProcessResult refused = cli(dir, {"plot", "-o", "a.png", "--measured", "percent.csv"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("(--percent reads percentages)"));
    ProcessResult fitted =
        cli(dir, {"plot", "-o", "b.png", "--measured", "percent.csv", "--percent", "--fit", "--result", "fit.out"});
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    EXPECT_THAT(fitted.err, HasSubstr("Fit converged:\n"));
    EXPECT_THAT(fitted.err, testing::ContainsRegex("  leafThickness +2\\.5[0-9]* +\u00b1 [0-9.e-]+ +layers\n"));
    EXPECT_THAT(fitted.err, testing::ContainsRegex("  chlorophyllContent +[0-9.]+ +\u00b1 [0-9.e-]+ +mg m-2\n"));
    // Matches an error below 0.0001: the spectrum came from the model itself, so the fit should
    // reproduce it almost exactly.
    EXPECT_THAT(fitted.err, HasSubstr("  RMSE R 0.0000"));
    EXPECT_THAT(fitted.err, testing::Not(HasSubstr("cellDiameter"))) << "fixed, so not in the table";
}

TEST(CliPlot, PicturesFollowTheInputsAndTheLanguage) {
    // The panel shows the result file's name, so every picture uses the same one.
    TempDir first, second;
    // Draws one picture and returns its bytes. It uses EXPECT because ASSERT returns without a
    // value, which a lambda that returns a string cannot do.
    auto picture = [](const TempDir& dir, const char* name, std::vector<std::string> extra) {
        std::vector<std::string> args{"plot", "-q", "-o", name};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(cli(dir, args).status, 0) << name;
        return readFile(dir.file(name));
    };
    std::string a = picture(first, "a.png", {});
    // Pictures are compared inside EXPECT_TRUE and not with EXPECT_EQ, which would print their
    // binary content on a failure.
    EXPECT_TRUE(a == picture(second, "a.png", {})) << "the same inputs draw the same picture";
    EXPECT_FALSE(a == picture(second, "thick.png", {"--set", "leafThickness=8"}));
    // Must be read between the two pictures around it. At this point the file holds the leaf with
    // leafThickness 8, and the French run below, which sets nothing, has to replace it with the
    // default leaf. The last two checks show that it was rewritten and that the language does not
    // change the numbers.
    std::string before = readFile(second.file("foliara.out"));
    EXPECT_FALSE(a == picture(second, "fr.png", {"--french"}));
    EXPECT_NE(readFile(second.file("foliara.out")), before) << "back to the default leaf";
    EXPECT_EQ(readFile(second.file("foliara.out")), readFile(first.file("foliara.out")));
}

// The largest difference between the numbers of two result files.
// Infinity when they differ in length.
double largestDifference(const std::string& a, const std::string& b) {
    auto numbers = [](const std::string& text) {
        // Skips the header by starting at the first line end, which the reading passes over as
        // white space. The text must contain a line end: without one, substr throws
        // std::out_of_range.
        std::istringstream in(text.substr(text.find('\n')));
        std::vector<double> all;
        // Reading stops at the first word that is not a number, so a damaged file gives a shorter
        // list and then a difference of infinity.
        for (double v; in >> v;) all.push_back(v);
        return all;
    };
    std::vector<double> left = numbers(a), right = numbers(b);
    // Two empty lists count as different too. Otherwise two results without any numbers would pass
    // as a perfect match.
    if (left.size() != right.size() || left.empty()) return INFINITY;
    double worst = 0;
    for (std::size_t i = 0; i < left.size(); ++i) worst = std::max(worst, std::abs(left[i] - right[i]));
    return worst;
}

TEST(CliPlot, MarksAMeasuredSpectrumAndWithFitPlotsAndWritesTheFittedLeaf) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out", "--set", "leafThickness=2.5", "--set",
                        "chlorophyllContent=350"})
                  .status,
              0);
    ASSERT_EQ(cli(dir, {"plot", "-q", "-o", "plain.png"}).status, 0);
    ProcessResult marked = cli(dir, {"plot", "-q", "-o", "marked.png", "--measured", "leaf.out"});
    ASSERT_EQ(marked.status, 0) << marked.err;
    // Both runs simulate the default leaf and write to the same result name, so the difference
    // comes from the measured spectrum.
    EXPECT_FALSE(readFile(dir.file("plain.png")) == readFile(dir.file("marked.png")));
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "default.out"}).status, 0);
    EXPECT_EQ(readFile(dir.file("foliara.out")), readFile(dir.file("default.out")))
        << "without --fit the leaf of the --set values is simulated";

    // Only the two parameters that differ are free: the fit finds them.
    ProcessResult fitted = cli(dir, {"plot", "-o", "fitted.png", "--measured", "leaf.out", "--fit", "--free",
                                     "leafThickness,chlorophyllContent", "--use", "RT", "--exclude",
                                     "1340:1460", "--result", "fit.out"});
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    EXPECT_THAT(fitted.err, HasSubstr("Fit converged"));
    // Not compared byte for byte, since a fit ends close to the true parameters and not exactly on
    // them. The wavelengths are among the numbers compared, but they are the same in both files
    // and add nothing.
    EXPECT_LT(largestDifference(readFile(dir.file("fit.out")), readFile(dir.file("leaf.out"))), 2e-6);
    EXPECT_FALSE(readFile(dir.file("fitted.png")) == readFile(dir.file("marked.png")));
}

TEST(CliPlot, QuietLeavesStandardErrorEmptyEvenWithoutADesktopSession) {
    TempDir dir;
    // Qt prints a warning on standard error when XDG_RUNTIME_DIR is not set. env -u removes the
    // variable for this one command, so the test does not depend on the session it is started
    // from.
    ProcessResult plot = runProcess(
        "/usr/bin/env", {"-u", "XDG_RUNTIME_DIR", FOLIARA_CLI, "plot", "-q", "-o", "leaf.png"},
        dir.path().string());
    EXPECT_EQ(plot.status, 0);
    EXPECT_EQ(plot.err, "");
}

// The folder "missing" does not exist. This is a failure of the file system, so the status is 1
// and not the 2 of a wrong command line, and the message repeats the path as it was given.
TEST(CliPlot, AnUnwritablePictureIsAFileError) {
    TempDir dir;
    ProcessResult plot = cli(dir, {"plot", "-o", dir.file("missing/leaf.png")});
    EXPECT_EQ(plot.status, 1);
    EXPECT_THAT(plot.err, HasSubstr("Could not Write File " + dir.file("missing/leaf.png")));
}

// Each library a process loads costs it start-up: --version and run load
// the C++ runtime and the threads' library alone. The other commands load
// the module of the commands, with netCDF and the solver's libraries, and
// only plot the toolkit, as its drawing module needs it. None of these
// loads GDAL, which only the commands that read or write images load with
// the raster module (tests/image checks that they do).
struct LibrariesCase {
    const char* name;
    std::vector<std::string> args;
    // Stands for netCDF and glog as well, which are expected exactly when the module is.
    bool loadsCommandsModule;
    bool loadsToolkit;
};
void PrintTo(const LibrariesCase& c, std::ostream* os) { *os << c.name; }

// The file names of the libraries the loader's trace initialised.
std::vector<std::string> initialisedLibraries(const std::string& trace) {
    std::vector<std::string> libraries;
    // The trace also lists each path where the loader looks for a library. Only the lines with
    // this mark tell that one was really loaded, and the text after the mark is its full path.
    const std::string mark = "calling init: ";
    for (const std::string& line : lines(trace))
        if (auto at = line.find(mark); at != std::string::npos)
            libraries.push_back(fs::path(line.substr(at + mark.size())).filename().string());
    return libraries;
}

// Compares the start of the name only, so that "libnetcdf" is found whatever version number
// follows it.
bool loads(const std::vector<std::string>& libraries, const std::string& name) {
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const std::string& library) { return library.find(name) == 0; });
}

class CliLibraries : public testing::TestWithParam<LibrariesCase> {};

TEST_P(CliLibraries, EachCommandLoadsOnlyTheLibrariesItNeeds) {
    TempDir dir;
    // Input for the two batch cases. Every case gets it, and the others ignore it.
    writeFile(dir.file("leaves.csv"), "leafThickness\n1.5\n");
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out"}).status, 0);  // a spectrum to fit
    // env sets the variable and then becomes the command, so the loader's trace, which goes to
    // standard error, is that of the command alone and not of env.
    std::vector<std::string> args{"LD_DEBUG=libs", FOLIARA_CLI};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ProcessResult r = runProcess("/usr/bin/env", args, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> libraries = initialisedLibraries(r.err);
    // Stops the test here because an empty trace would satisfy each check below that a library is
    // not loaded.
    ASSERT_TRUE(loads(libraries, "libc.so")) << "the loader's trace is missing";
    const bool module = GetParam().loadsCommandsModule;
    EXPECT_EQ(loads(libraries, "foliara-cli-commands.so"), module);
    EXPECT_EQ(loads(libraries, "libnetcdf"), module);
    EXPECT_EQ(loads(libraries, "libglog"), module);  // the solver's
    EXPECT_EQ(loads(libraries, "libQt6"), GetParam().loadsToolkit);
    EXPECT_FALSE(loads(libraries, "foliara-raster.so"));
    EXPECT_FALSE(loads(libraries, "libgdal"));
    // A sanitizer build adds its runtimes to every process; they are not the command's choice.
    const std::vector<std::string> runtime = {"ld-linux",     "libc.so",    "libgcc_s.so",
                                              "libm.so",      "libmvec.so", "libstdc++.so",
                                              "libgomp.so",   "libasan.so", "libubsan.so"};
    // Where the module is not loaded, the list above is complete: any library outside it fails the
    // test, also one that nobody thought to name. The other commands are checked only for the
    // libraries named before.
    if (!module) {
        for (const std::string& library : libraries)
            EXPECT_TRUE(std::any_of(runtime.begin(), runtime.end(),
                                    [&](const std::string& name) { return library.find(name) == 0; }))
                << library;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliLibraries,
    testing::Values(
        LibrariesCase{"Version", {"--version"}, false, false},
        LibrariesCase{"Run", {"run", "-q"}, false, false},
        LibrariesCase{"RunToStandardOutput", {"run", "-q", "-o", "-", "--set", "leafThickness=2"},
                      false, false},
        LibrariesCase{"Help", {"--help"}, true, false},
        LibrariesCase{"Tables", {"tables", "-d", "t"}, true, false},
        LibrariesCase{"Batch", {"batch", "-q", "-i", "leaves.csv", "-o", "r.npy"}, true, false},
        LibrariesCase{"BatchNetcdf", {"batch", "-q", "-i", "leaves.csv", "-o", "r.nc"}, true, false},
        LibrariesCase{"Fit", {"fit", "-q", "-m", "leaf.out", "-o", "fits.csv"}, true, false},
        LibrariesCase{"Plot", {"plot", "-q", "-o", "leaf.png"}, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

// The program and the commands' module are copied to a folder of their own, without the drawing
// module. The command then gets as far as needing that module and does not find it, while the
// build's own files stay untouched.
TEST(CliPlot, WithoutItsDrawingModuleSaysSoAndKeepsTheResultFile) {
    TempDir dir;
    fs::copy_file(FOLIARA_CLI, dir.file("foliara-cli"));
    fs::copy_file(fs::path(FOLIARA_CLI).parent_path() / "foliara-cli-commands.so",
                  dir.file("foliara-cli-commands.so"));
    // Adds the owner's right to execute and leaves the other bits of the mode as the copy has
    // them.
    fs::permissions(dir.file("foliara-cli"), fs::perms::owner_exec, fs::perm_options::add);
    ProcessResult plot = runProcess(dir.file("foliara-cli"), {"plot", "-q", "-o", "leaf.png"},
                                    dir.path().string());
    EXPECT_EQ(plot.status, 1);
    EXPECT_THAT(plot.err, HasSubstr("cannot load the drawing"));
    EXPECT_THAT(plot.err, HasSubstr("foliara-plot-drawing.so"));
    EXPECT_FALSE(fs::exists(dir.file("leaf.png")));
    // The result is complete, a header and 421 rows, although the command fails: a missing picture
    // does not cost the user the numbers.
    EXPECT_EQ(lines(readFile(dir.file("foliara.out"))).size(), 422u);
}

// Help and version are what the user asked for, so they go to standard output with status 0,
// unlike the messages about wrong usage.
TEST(Cli, HelpAndVersion) {
    TempDir dir;
    ProcessResult help = cli(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("run"));
    EXPECT_THAT(help.out, HasSubstr("tables"));
    EXPECT_THAT(help.out, HasSubstr("plot"));
    ProcessResult version = cli(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_THAT(version.out, HasSubstr("1.0.0.1"));
}

}  // namespace
}  // namespace foliara

namespace foliara {
namespace {

// Qt normally aborts the process when it can reach no display. Status 1 with a message shows that
// the program finds this out itself and ends in order. QT_QPA_PLATFORM is removed along with the
// two display variables because it could select a platform that needs no display, such as
// offscreen, and the program would then start.
TEST(DesktopProgram, WithoutADisplaySaysSoInsteadOfAborting) {
    testing_support::TempDir dir;
    testing_support::ProcessResult r = testing_support::runProcess(
        "/usr/bin/env",
        {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", FOLIARA_PROGRAM},
        dir.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, testing::HasSubstr("no display to show the window on"));
}

}  // namespace
}  // namespace foliara
