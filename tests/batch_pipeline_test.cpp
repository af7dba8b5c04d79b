// The batch pipeline against reading, computing and writing one chunk after
// the other, for every output and chunk shape; and its ways of stopping.

#include "cli/batch_pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>

#include "data/coefficient_spectra.h"
#include "tests/test_support.h"

namespace foliara::cli {
namespace {

using namespace testing_support;

// Leaves inside and beyond the ranges, some giving NaN; read without range checks.
std::string leafTable(int leaves) {
    // The fixed seed gives the same text for the same leaf count on each call, so the serial and
    // the piped run can be fed one table and compared byte for byte.
    std::mt19937_64 random(99);
    std::ostringstream text;
    // Seventeen significant digits bring a double back exactly when it is parsed.
    text.precision(17);
    text << "leafThickness,airSpaceDeterminant,waterContent,cellDiameter\n";
    for (int k = 0; k < leaves; ++k) {
        std::uniform_real_distribution<double> share(-0.5, 1.5);
        // A share runs from -0.5 to 1.5, so thickness spans -3.5 to 14.5 and water content -250 to
        // 750: negative inputs are part of the test.
        text << 1 + 9 * share(random) << "," << 0.1 * share(random) << ","
             << 500 * share(random) << ",";
        // Leaves 3, 20, 37 and so on get a literal nan as their diameter. No number is drawn for
        // them, which shifts the random sequence for the rows after.
        if (k % 17 == 3) text << "nan";
        else text << 20 + 80 * share(random);
        // Rows 0, 5, 10 and so on end in CRLF and the others in LF, so one table mixes both line
        // endings.
        text << (k % 5 ? "\n" : "\r\n");
    }
    return text.str();
}

const BatchEngine& engine() {
    // Built on first use and then shared by the tests in this process, so the spectra are loaded
    // once.
    static const BatchEngine instance = [] {
        CoefficientSpectra spectra;
        loadBuiltinSpectra(spectra);
        return BatchEngine(spectra);
    }();
    return instance;
}

// One chunk after the other on this thread: what the pipeline must equal.
void writeSerially(LeafTableReader& reader, TableWriter& out, SpectrumValues dtype,
                   std::size_t& total) {
    // The buffers hold five leaves, the chunk size read below; raising one without the other would
    // overrun them. No pipeline case uses chunks of five, so equal output also shows that chunk
    // borders leave no trace.
    std::vector<LeafParameters> leaves;
    std::vector<double> parameters(5 * kParameterTable.size());
    std::vector<double> doubles(5 * kBatchValuesPerLeaf);
    std::vector<float> floats(5 * kBatchValuesPerLeaf);
    std::vector<std::string> rows(5);
    for (reader.readChunk(5, leaves); !leaves.empty(); reader.readChunk(5, leaves)) {
        // Only the buffer of the requested type is filled. The chunk carries pointers to both, and
        // the other one still holds its initial zeros.
        if (dtype == SpectrumValues::Float) engine().compute(leaves, floats.data(), 1);
        else engine().compute(leaves, doubles.data(), 1);
        parameterValues(leaves, parameters.data());
        TableChunk chunk{leaves.size(), parameters.data(), nullptr, doubles.data(), floats.data(), {}};
        for (std::size_t k = 0; out.formatsRows() && k < leaves.size(); ++k)
            out.formatRow(chunk, k, rows[k]);
        // Cut to the leaves of this chunk, so that a shorter chunk does not carry rows left over
        // from the one before. For a writer that formats no rows the span is empty.
        chunk.formatted = std::span(rows).first(out.formatsRows() ? leaves.size() : 0);
        // ASSERT_TRUE can only return from a void function, which is why the leaf count goes out
        // through a reference.
        ASSERT_TRUE(out.append(chunk));
        total += leaves.size();
    }
}

// The writer of the format, open on path for simulated leaves.
std::unique_ptr<TableWriter> openLeafTable(TableFormat format, SpectrumValues dtype,
                                           const std::string& path, std::size_t knownRows = 0) {
    auto out = makeTableWriter(format);
    TableShape shape = simulatedLeafShape(wavelengthAxis(), dtype);
    // Zero keeps the row count the shape came with.
    if (knownRows) shape.rows = knownRows;
    EXPECT_TRUE(out->open(path, shape, {}));
    return out;
}

struct Written {
    std::string bytes;
    std::size_t leaves = 0;
};

// The table through the pipeline (or serially) into a file, read back.
Written writeTable(const TempDir& dir, const std::string& table, TableFormat format,
                   SpectrumValues dtype, const PipelineShape* pipeline, int threads) {
    std::istringstream in(table);
    LeafTableReader reader(in, "leaves.csv", false);
    std::string path = dir.file(pipeline ? "pipeline.out" : "serial.out");
    auto out = openLeafTable(format, dtype, path);
    Written written;
    if (pipeline) {
        std::size_t lastBytes = 0;
        PipelineOutcome outcome = runBatchPipeline(
            reader, engine(), *out, dtype, threads,
            [&](std::size_t bytes, std::size_t leaves) {
                // Both counts must grow strictly from zero, so a callback for an empty chunk would
                // fail here.
                EXPECT_GT(bytes, lastBytes) << "progress moves on with every chunk";
                EXPECT_GT(leaves, written.leaves);
                lastBytes = bytes;
                written.leaves = leaves;
            },
            *pipeline);
        EXPECT_TRUE(outcome.written);
        // For the empty table the callback has nothing to report and both counts stay 0.
        EXPECT_EQ(outcome.leaves, written.leaves);
    } else {
        writeSerially(reader, *out, dtype, written.leaves);
    }
    // The writer is still alive when the file is read back, so commit alone must have put the
    // whole table at path.
    EXPECT_TRUE(out->commit());
    written.bytes = readFile(path);
    return written;
}

struct PipelineCase {
    const char* name;
    TableFormat format;
    SpectrumValues dtype;
    int threads;
    PipelineShape shape;
    int leaves;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of PipelineCase.
void PrintTo(const PipelineCase& c, std::ostream* os) { *os << c.name; }

class BatchPipeline : public testing::TestWithParam<PipelineCase> {};

TEST_P(BatchPipeline, WritesWhatOneChunkAfterTheOtherWrites) {
    const PipelineCase& c = GetParam();
    TempDir dir;
    std::string table = leafTable(c.leaves);
    Written serial = writeTable(dir, table, c.format, c.dtype, nullptr, 1);
    Written piped = writeTable(dir, table, c.format, c.dtype, &c.shape, c.threads);
    EXPECT_EQ(piped.leaves, static_cast<std::size_t>(c.leaves));
    ASSERT_EQ(piped.bytes.size(), serial.bytes.size());
    // Compared as a bool so that a mismatch does not print two whole files.
    EXPECT_TRUE(piped.bytes == serial.bytes);
}

// Several leaf counts are no multiple of the chunk size and end in a short chunk: 200 leaves by 7
// leave 4, 300 by 13 leave 1 and 150 by 16 leave 6.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BatchPipeline,
    testing::Values(
        PipelineCase{"CsvManySmallChunks", TableFormat::Csv, SpectrumValues::Double, 3, {7, 3}, 200},
        PipelineCase{"CsvOneChunkLargerThanTheTable", TableFormat::Csv, SpectrumValues::Double, 2,
                     {1000, 2}, 60},
        PipelineCase{"NpyOneLeafAChunkOneThread", TableFormat::Npy, SpectrumValues::Double, 1,
                     {1, 2}, 40},
        PipelineCase{"NpyChunksOfAnOddSize", TableFormat::Npy, SpectrumValues::Double, 4, {13, 4},
                     300},
        PipelineCase{"NpyFloat32", TableFormat::Npy, SpectrumValues::Float, 4, {16, 3}, 150},
        PipelineCase{"EmptyTable", TableFormat::Csv, SpectrumValues::Double, 3, {8, 2}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BatchPipeline, ABadLineInALateChunkStopsItAndLeavesTheTargetAsItWas) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "previous\n");
    std::string table = leafTable(300) + "2,0.05,lots,40\n" + leafTable(50).substr(57);
    std::istringstream in(table);
    LeafTableReader reader(in, "leaves.csv", false);
    {
        // The inner scope destroys the uncommitted writer before the target is checked, so its
        // cleanup is covered too.
        auto out = openLeafTable(TableFormat::Csv, SpectrumValues::Double, dir.file("out.csv"));
        try {
            runBatchPipeline(reader, engine(), *out, SpectrumValues::Double, 3, {}, {8, 3});
            FAIL() << "the bad line was not refused";
        } catch (const LeafTableError& e) {
            EXPECT_THAT(std::string(e.what()), testing::HasSubstr("leaves.csv line 302: field waterContent"));
        }
    }
    EXPECT_EQ(readFile(dir.file("out.csv")), "previous\n");
}

TEST(BatchPipeline, AWriteErrorStopsTheReaderInsteadOfHanging) {
    // On Linux, writes to this device fail as if the disk were full; systems without it skip the
    // test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::string table = leafTable(400);
    std::istringstream in(table);
    LeafTableReader reader(in, "leaves.csv", false);
    auto out = openLeafTable(TableFormat::Npy, SpectrumValues::Double, "/dev/full", 400);
    PipelineOutcome outcome =
        runBatchPipeline(reader, engine(), *out, SpectrumValues::Double, 2, {}, {4, 2});
    EXPECT_FALSE(outcome.written);
    // 400 leaves make 100 chunks of 4, so a reader that stops soon after the failed write leaves
    // much of the table unread.
    EXPECT_LT(reader.bytesRead(), table.size()) << "the reader went on after the error";
}

}  // namespace
}  // namespace foliara::cli
