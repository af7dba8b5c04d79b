// foliara-cli batch, run as a user runs it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstring>

#include "data/coefficient_spectra.h"
#include "model/batch_engine.h"
#include "model/leaf_optics.h"
#include "tests/run_process.h"
#include "text/number_text.h"

namespace foliara {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using testing::HasSubstr;

// A field ends at a comma or at the end of the line. Quotes have no meaning here, and an empty
// last field would be lost, which the size checks on the rows would show.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
}

// Rows "leafThickness,waterContent" with thickness 1 + k/10 and water 10k.
std::string leafTable(int leaves) {
    // The header has a blank after its comma and ends in a bare line feed, while the rows end in
    // CR LF, so a test on this table also needs the reader to accept both.
    std::string text = "leafThickness, waterContent\n";
    // Thickness runs from 1 to 9.9 and starts again after 90 rows; water runs from 0 to 495 in
    // steps of 5 and starts again after 100. Row 95, for example, has thickness 1.5 and water 475.
    // A pair comes back after 900 rows.
    for (int k = 0; k < leaves; ++k)
        text += std::to_string(1 + 0.1 * (k % 90)) + "," + std::to_string(5 * (k % 100)) + "\r\n";
    return text;
}

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int k = 0; k < times; ++k) result += text;
    return result;
}

TEST(CliBatch, CsvRowsAreTheParametersThenTheSingleSampleResults) {
    TempDir dir;
    // The columns stand in another order than in the output, and the blank line between the rows
    // must not count as a leaf.
    writeFile(dir.file("leaves.csv"), "waterContent,leafThickness\n50,2.5\n\n300,1\n");
    ProcessResult r = cli(dir, {"batch", "-i", "leaves.csv", "-o", "out.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Wrote 2 leaves to out.csv\n") << "no progress bar off a terminal";
    auto rows = lines(readFile(dir.file("out.csv")));
    ASSERT_EQ(rows.size(), 3u);
    auto header = split(rows[0]);
    // Nine parameters and 3 times 421 values make 1272 columns.
    ASSERT_EQ(header.size(), 9u + kBatchValuesPerLeaf);
    EXPECT_EQ(header[0], "cellDiameter");
    EXPECT_EQ(header[9], "Rinf_400");
    // Sample i lies at 400 + 5i nm, so sample 420 is the last, at 2500 nm, and the next column
    // starts R.
    EXPECT_EQ(header[9 + 420], "Rinf_2500");
    EXPECT_EQ(header[9 + 421], "R_400");
    EXPECT_EQ(header.back(), "T_2500");

    // The expected values come from the single-sample function with spectra loaded here, not from
    // the batch engine, so the two ways of computing are held against each other.
    CoefficientSpectra spectra;
    loadBuiltinSpectra(spectra);
    // Parameters that the file does not give keep their defaults, and the output must list these
    // too.
    LeafParameters leaves[2];
    leaves[0].waterContent = 50;
    leaves[0].leafThickness = 2.5;
    leaves[1].waterContent = 300;
    leaves[1].leafThickness = 1;
    for (int k = 0; k < 2; ++k) {
        auto values = split(rows[k + 1]);
        ASSERT_EQ(values.size(), header.size());
        for (std::size_t f = 0; f < kParameterTable.size(); ++f) {
            double value;
            ASSERT_TRUE(parseNumber(values[f], value));
            // Parameters are copied through and must match exactly. The computed values below may
            // differ in the last digits, as the batch takes another path, and are held to a
            // relative 1e-12.
            EXPECT_EQ(value, leaves[k].*kParameterTable[f].member) << header[f];
        }
        for (int i = 0; i < kSampleCount; ++i) {
            LeafOptics o = computeLeafOptics(leaves[k], spectra, i);
            const double expected[] = {o.infiniteReflectance, o.reflectance, o.transmittance};
            for (int q = 0; q < kBatchQuantities; ++q) {
                double value;
                // Quantities follow one another, with all wavelengths of one before the next: q =
                // 1 and i = 0 give column 430, which is R_400.
                std::size_t column = 9 + static_cast<std::size_t>(q * kSampleCount + i);
                ASSERT_TRUE(parseNumber(values[column], value));
                EXPECT_NEAR(value, expected[q], 1e-12 * std::abs(expected[q])) << header[column];
            }
        }
    }
}

TEST(CliBatch, NpyHoldsTheCsvNumbersWhereverItGoes) {
    TempDir dir;
    writeFile(dir.file("leaves.csv"), leafTable(2500));  // more than one chunk
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "out.csv"}).status, 0);
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "out.npy"}).status, 0);
    // The third run writes to a pipe, which cannot be rewritten afterwards, and uses three
    // threads; neither may change a byte.
    ProcessResult piped = cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "-", "--format",
                                    "npy", "--threads", "3"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    std::string npy = readFile(dir.file("out.npy"));
    EXPECT_EQ(piped.out, npy) << "counted ahead or patched, the same file";
    // The header takes 128 bytes, and 2500 leaves of 1263 doubles take 25,260,000 more.
    ASSERT_EQ(npy.size(), 128 + 2500 * kBatchValuesPerLeaf * sizeof(double));
    EXPECT_EQ(npy.substr(0, 6), "\x93NUMPY");
    // Six bytes of signature, two of version and two of header length come first, so the text of
    // the header starts at byte 10 and fills the 118 bytes up to the data.
    EXPECT_THAT(npy.substr(10, 118), HasSubstr("'shape': (2500, 3, 421)"));
    EXPECT_EQ(npy[127], '\n');

    auto rows = lines(readFile(dir.file("out.csv")));
    ASSERT_EQ(rows.size(), 2501u);
    // The first and last leaf, and two neighbours in the middle, where a chunk put in the wrong
    // place would show.
    for (std::size_t leaf : {0u, 1023u, 1024u, 2499u}) {
        auto values = split(rows[leaf + 1]);
        // Every seventh value is enough to catch a shift or a swapped quantity, and keeps the test
        // quick.
        for (std::size_t k = 0; k < kBatchValuesPerLeaf; k += 7) {
            double fromCsv, fromNpy;
            ASSERT_TRUE(parseNumber(values[9 + k], fromCsv));
            // The bytes are copied out because a position inside a string need not be aligned for
            // a double.
            std::memcpy(&fromNpy, npy.data() + 128 + (leaf * kBatchValuesPerLeaf + k) * 8, 8);
            // NaN is not equal to itself, so a NaN in both files has to be accepted by name. The
            // assertion ends the test at the first difference instead of listing thousands.
            ASSERT_TRUE(fromCsv == fromNpy || (std::isnan(fromCsv) && std::isnan(fromNpy)))
                << "leaf " << leaf << " value " << k;
        }
    }
}

TEST(CliBatch, Float32NpyHoldsTheDoublesRoundedToNearest) {
    TempDir dir;
    writeFile(dir.file("leaves.csv"), leafTable(1500));
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "f8.npy"}).status, 0);
    ProcessResult r = cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "f4.npy", "--dtype",
                                "float32"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string f8 = readFile(dir.file("f8.npy")), f4 = readFile(dir.file("f4.npy"));
    // Only the width of a value changes: 128 + 1500 * 1263 * 4 = 7,578,128 bytes, with the same
    // length of header.
    ASSERT_EQ(f4.size(), 128 + 1500 * kBatchValuesPerLeaf * sizeof(float));
    EXPECT_THAT(f4.substr(10, 118), HasSubstr("'descr': '<f4'"));
    EXPECT_THAT(f4.substr(10, 118), HasSubstr("'shape': (1500, 3, 421)"));
    for (std::size_t k = 0; k < 1500 * kBatchValuesPerLeaf; k += 13) {
        double wide;
        float narrow;
        std::memcpy(&wide, f8.data() + 128 + k * sizeof wide, sizeof wide);
        std::memcpy(&narrow, f4.data() + 128 + k * sizeof narrow, sizeof narrow);
        // The float must be the double rounded once. A float computed in single precision
        // throughout could differ in its last bit and fail here.
        ASSERT_EQ(narrow, static_cast<float>(wide)) << "value " << k;
    }
    // A CSV has no value type to choose, so the option is refused rather than ignored, and before
    // an output file appears.
    ProcessResult csv = cli(dir, {"batch", "-i", "leaves.csv", "-o", "out.csv", "--dtype",
                                  "float32"});
    EXPECT_EQ(csv.status, 2);
    EXPECT_THAT(csv.err, HasSubstr("--dtype float32: for .npy and .nc output"));
    EXPECT_FALSE(fs::exists(dir.file("out.csv")));
}

TEST(CliBatch, FormatOptionAndStandardOutput) {
    TempDir dir;
    writeFile(dir.file("leaves.csv"), leafTable(3));
    // The names out.dat and table do not tell a format, so --format alone decides what is written.
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "out.dat", "--format", "npy"})
                  .status,
              0);
    EXPECT_EQ(readFile(dir.file("out.dat")).substr(0, 6), "\x93NUMPY");
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "table", "--format", "nc"})
                  .status,
              0);
    EXPECT_EQ(readFile(dir.file("table")).substr(0, 4), "\x89HDF") << "netCDF-4 is HDF5";
    // With neither a file name nor --format to go by, the table is CSV: a header and three leaves.
    ProcessResult out = cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "-"});
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(lines(out.out).size(), 4u);
    EXPECT_EQ(out.err, "");
    ProcessResult netcdfOut = cli(dir, {"batch", "-i", "leaves.csv", "-o", "-", "--format", "nc"});
    // Asking for a format that cannot go to a stream is a wrong use, status 2; the directory that
    // does not exist below is a file error, status 1.
    EXPECT_EQ(netcdfOut.status, 2);
    EXPECT_THAT(netcdfOut.err, HasSubstr("a netCDF table cannot go to standard output"));
    ProcessResult nowhere = cli(dir, {"batch", "-i", "leaves.csv", "-o", "no/table.nc"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_THAT(nowhere.err, HasSubstr("Could not Open File no/table.nc: cannot create a file beside it"));
}

TEST(CliBatch, ASpreadsheetsByteOrderMarkBeforeTheHeaderIsPassedOver) {
    TempDir dir;
    writeFile(dir.file("plain.csv"), leafTable(2));
    // These three bytes are the UTF-8 byte order mark. Left in place they would become part of the
    // first field's name, and leafThickness would be unknown.
    writeFile(dir.file("marked.csv"), "\xEF\xBB\xBF" + leafTable(2));
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "plain.csv", "-o", "plain.out.csv"}).status, 0);
    ProcessResult marked = cli(dir, {"batch", "-i", "marked.csv", "-o", "marked.out.csv"});
    ASSERT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(readFile(dir.file("marked.out.csv")), readFile(dir.file("plain.out.csv")));
    EXPECT_THAT(marked.err, HasSubstr("Wrote 2 leaves to marked.out.csv"));
}

// One refused run: the table's text, options added to the command, and the status and part of the
// message expected. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct BadTable {
    const char* name;
    std::string table;
    std::vector<std::string> extraArgs;
    int status;
    const char* message;
};
// GoogleTest finds this by the argument's type and prints the name alone, not a table that may be
// 100,000 characters long. It has to stay in the namespace of BadTable.
void PrintTo(const BadTable& c, std::ostream* os) { *os << c.name; }

class CliBatchRefusal : public testing::TestWithParam<BadTable> {};

TEST_P(CliBatchRefusal, StopsWithAMessageAndLeavesNoPartialOutput) {
    TempDir dir;
    writeFile(dir.file("leaves.csv"), GetParam().table);
    for (const char* out : {"out.csv", "out.npy", "out.nc"}) {
        // An older result stands where the output goes. A refusal, even one in a late row, must
        // leave it as it was, so the command may not write over it before the whole table is done.
        writeFile(dir.file(out), "previous\n");
        std::vector<std::string> args{"batch", "-i", "leaves.csv", "-o", out};
        args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
        ProcessResult r = cli(dir, args);
        EXPECT_EQ(r.status, GetParam().status) << out;
        EXPECT_THAT(r.err, HasSubstr(GetParam().message)) << out;
        EXPECT_EQ(readFile(dir.file(out)), "previous\n");
    }
    // The four are leaves.csv and the three older outputs.
    EXPECT_EQ(filesIn(dir), 4u) << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBatchRefusal,
    testing::Values(
        BadTable{"NotANumber", "cellDiameter,waterContent\n40,100\n40,lots\n", {}, 2,
                 "leaves.csv line 3: field waterContent: \"lots\" is not a number"},
        BadTable{"OutOfRange", "cellDiameter\n40\n\n19\n", {}, 2,
                 "leaves.csv line 4: cellDiameter = 19 is outside its range 20 to 100 "
                 "(--no-range-check accepts it)"},
        BadTable{"NaNIsOutOfRange", "waterContent\nnan\n", {}, 2,
                 "line 2: waterContent = nan is outside its range"},
        BadTable{"TooFewValues", "cellDiameter,waterContent,leafThickness\n40,100\n", {}, 2,
                 "leaves.csv line 2: 2 values for the 3 fields of the header (none for "
                 "leafThickness)"},
        BadTable{"TooManyValues", "cellDiameter\n40,100\n", {}, 2,
                 "leaves.csv line 2: 2 values for the 1 fields of the header"},
        BadTable{"ManyTooManyValues", "cellDiameter\n40,100,7\n", {}, 2,
                 "3 values for the 1 fields of the header (2 too many after cellDiameter)"},
        BadTable{"UnknownField", "cellDiameter,colour\n40,3\n", {}, 2,
                 "leaves.csv line 1: unknown field \"colour\""},
        BadTable{"ControlBytesInAFieldAreQuotedEscaped",
                 std::string("cell\0Diameter\x1b[31m\n40\n", 22), {}, 2,
                 "unknown field \"cell\\x00Diameter\\x1b[31m\""},
        // Files without line ends are refused at the first overlong line, not read whole.
        BadTable{"LineWithoutEnd", "cellDiameter\n" + std::string(100000, ','), {}, 1,
                 "Could not Read File leaves.csv: line 2 is longer than 32768 characters"},
        BadTable{"OldMacLineEnds", "cellDiameter\r" + repeated("40\r", 20000), {}, 1,
                 "Could not Read File leaves.csv: line 1 is longer than 32768 characters"},
        BadTable{"FieldTwice", "cellDiameter,cellDiameter\n40,40\n", {}, 2,
                 "field cellDiameter appears twice"},
        BadTable{"NoHeader", "\n\n", {}, 2, "leaves.csv line 2: no header line"},
        BadTable{"BadRowAfterSeveralChunks", leafTable(3000) + "1.5,x\n", {}, 2,
                 "leaves.csv line 3002: field waterContent: \"x\" is not a number"},
        BadTable{"UnknownFormat", leafTable(2), {"--format", "xls"}, 2, "--format xls"},
        BadTable{"UnknownDtype", leafTable(2), {"--dtype", "float16"}, 2,
                 "--dtype float16: float64 or float32"},
        BadTable{"NegativeThreads", leafTable(2), {"--threads", "-1"}, 2, "--threads"},
        BadTable{"MissingCoefficientFile", leafTable(2), {"--coefficients", "nowhere"}, 1,
                 "Could not Open File nowhere/pigment.dat"}),
    [](const auto& row) { return std::string(row.param.name); });

// Options refused before any result is written. There is no status here, as these cases all expect
// 2.
struct EarlyRefusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};
void PrintTo(const EarlyRefusal& c, std::ostream* os) { *os << c.name; }

class CliBatchEarlyRefusal : public testing::TestWithParam<EarlyRefusal> {};

TEST_P(CliBatchEarlyRefusal, WritesNothingAndKeepsTheLeaves) {
    TempDir dir;
    writeFile(dir.file("leaves.csv"), leafTable(3));
    // The link's target is relative and so resolves inside the temporary directory. It gives the
    // input a second name that a comparison of paths as text would miss.
    fs::create_symlink("leaves.csv", dir.file("link.csv"));
    std::vector<std::string> args{"batch"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ProcessResult r = cli(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    EXPECT_EQ(r.out, "");
    // Opening the input as output would empty it before it is read, so the leaves must still be
    // there in full.
    EXPECT_EQ(readFile(dir.file("leaves.csv")), leafTable(3));
    EXPECT_EQ(filesIn(dir), 2u);
}

// An .npy header states the number of leaves ahead of the data. It can be had by counting a
// regular input first or by patching the output at the end, and two streams allow neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBatchEarlyRefusal,
    testing::Values(
        EarlyRefusal{"OutputIsTheInput", {"-i", "leaves.csv", "-o", "./leaves.csv", "--format", "csv"},
                     "-i leaves.csv and -o ./leaves.csv are the same file"},
        EarlyRefusal{"OutputIsALinkToTheInput", {"-i", "leaves.csv", "-o", "link.csv"},
                     "are the same file"},
        // Standard input here is /dev/null: no more a regular file than a pipe.
        EarlyRefusal{"NpyFromAStreamToAStream", {"-i", "/dev/stdin", "-o", "-", "--format", "npy"},
                     ".npy needs a regular input file or an output file it can rewrite"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CliBatch, NoRangeCheckComputesOutOfRangeLeaves) {
    TempDir dir;
    writeFile(dir.file("leaves.csv"), "cellDiameter,airSpaceDeterminant\n5,0.5\n");
    ProcessResult r = cli(dir, {"batch", "-q", "--no-range-check", "-i", "leaves.csv", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The 5 is below the range of 20 to 100. The match starts at a line's beginning because the
    // row opens with the parameters as given.
    EXPECT_THAT(r.out, HasSubstr("\n5,0.5,"));
}

TEST(CliBatch, MissingInputAndUnwritableOutputAreFileErrors) {
    TempDir dir;
    ProcessResult missing = cli(dir, {"batch", "-i", "none.csv", "-o", "out.csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("Could not Open File none.csv"));
    // This file opens but fails at the first read, as nothing is mapped at address 0, so it
    // reaches the read error and not the open error.
    ProcessResult unreadable = cli(dir, {"batch", "-i", "/proc/self/mem", "-o", "out.csv"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_THAT(unreadable.err, HasSubstr("Could not Read File /proc/self/mem"));
    writeFile(dir.file("leaves.csv"), leafTable(2));
    // /dev/full opens like a file and fails on writing, as a full disk does. Its name tells no
    // format, hence --format.
    ProcessResult full = cli(dir, {"batch", "-i", "leaves.csv", "-o", "/dev/full", "--format", "csv"});
    EXPECT_EQ(full.status, 1);
    EXPECT_THAT(full.err, HasSubstr("Could not Write File /dev/full"));
}

// A limit of one process: no thread can start, and a team of one needs none.
// The leak checker of a sanitizer build needs a thread of its own at exit.
void oneProcessAtMost() {
    // Options already in the environment are kept, and the one needed here is added at the end.
    std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (sanitizer + ":detect_leaks=0").c_str(), 1);
    rlimit one{1, 1};
    setrlimit(RLIMIT_NPROC, &one);
    // The group goes first, since without root the process could no longer change it. _exit leaves
    // at once without running exit handlers, and 126 cannot be taken for the 0 or 1 that the test
    // expects.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);  // root passes over it
}

TEST(CliBatch, ThreadsThatCannotStartAreAClearErrorThatLeavesNoFile) {
    TempDir dir;
    // When the tests run as root, the command runs as user 65534, which must be able to read the
    // leaves and create files in this directory.
    fs::permissions(dir.path(), fs::perms::all);
    writeFile(dir.file("leaves.csv"), leafTable(10));
    writeFile(dir.file("out.csv"), "previous\n");
    if (runningAsRoot()) {
        // The older output is handed to the user the command runs as, so that a refusal to write
        // it cannot hide the error about threads.
        ASSERT_EQ(chown(dir.file("out.csv").c_str(), 65534, 65534), 0);
    }
    // Runs the same batch under the process limit, with nothing but the number of threads changed.
    auto batch = [&](const char* threads) {
        return StartedProcess(FOLIARA_CLI,
                              {"batch", "-q", "-i", "leaves.csv", "-o", "out.csv", "--threads", threads},
                              dir.path().string(), oneProcessAtMost)
            .finish();
    };
    ProcessResult many = batch("1000");
    EXPECT_EQ(many.status, 1);
    // 1000 threads were asked for, but there are only 10 leaves, and the message speaks of 10: no
    // more threads are started than there is work for.
    EXPECT_EQ(many.err, "foliara-cli batch: could not start 10 threads (Resource temporarily "
                        "unavailable); ask for fewer\n");
    EXPECT_EQ(readFile(dir.file("out.csv")), "previous\n");
    EXPECT_EQ(filesIn(dir), 2u);
    // One thread is the command's own, so the same limit does no harm, and the older file gives
    // way to a header and ten leaves.
    ProcessResult one = batch("1");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(lines(readFile(dir.file("out.csv"))).size(), 11u);
}

}  // namespace
}  // namespace foliara
