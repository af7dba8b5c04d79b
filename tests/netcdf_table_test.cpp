// The netCDF lookup table, read back through the netCDF library.

#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "data/netcdf/netcdf_table.h"
#include "model/batch_engine.h"
#include "tests/test_support.h"

namespace foliara {
namespace {

using namespace testing_support;

// A value that says where it belongs: leaf k, quantity q, sample i.
double fakeResult(std::size_t k, std::size_t q, std::size_t i) {
    // One NaN in each quantity, which must survive the file. Only tables of four or more leaves
    // contain it.
    if (k == 3 && i == 7) return std::numeric_limits<double>::quiet_NaN();
    // The sample adds at most 0.042 and the quantity at most 0.5, so no two places share a value
    // and a misplaced one shows. Leaf 2, quantity 1, sample 10 gives 2.251.
    return static_cast<double>(k) + 0.25 * static_cast<double>(q) + 1e-4 * static_cast<double>(i);
}

// Only these two parameters vary with the leaf, and the rest keep their defaults, so a shift
// between leaves shows in these two.
LeafParameters fakeLeaf(std::size_t k) {
    LeafParameters leaf;
    leaf.cellDiameter = 20 + static_cast<double>(k);
    leaf.baselineAbsorption = 1e-3 / (1 + static_cast<double>(k));
    return leaf;
}

// The leaves and their results as rows of the table of simulated leaves.
bool appendLeaves(NetcdfTable& table, const std::vector<LeafParameters>& leaves,
                  const std::vector<double>& results) {
    // parameterValues writes through a bare pointer, so the vector must have room for every
    // parameter of every leaf beforehand.
    std::vector<double> parameters(leaves.size() * kParameterTable.size());
    parameterValues(leaves, parameters.data());
    return table.append({leaves.size(), parameters.data(), nullptr, results.data(), nullptr, {}});
}

bool openTable(NetcdfTable& table, const std::string& path,
               std::vector<TableAttribute> attributes = {}) {
    return table.open(path, simulatedLeafShape(), {"FOLIARA lookup table", std::move(attributes)});
}

std::string textAttribute(int file, int variable, const char* name) {
    std::size_t length = 0;
    // The length is asked for first because nc_get_att_text writes exactly that many characters
    // and no closing NUL. A missing attribute gives a text that differs from any expected one.
    if (nc_inq_attlen(file, variable, name, &length) != NC_NOERR) return "(missing)";
    std::string text(length, '\0');
    nc_get_att_text(file, variable, name, text.data());
    return text;
}

struct TableCase {
    const char* name;
    std::size_t leaves;
    std::size_t block;  // leaves per append
};

class NetcdfTableLayout : public testing::TestWithParam<TableCase> {};

// Leaf counts around a chunk (128 leaves) and a batch of chunks (2048),
// appended in blocks that do not line up with either.
TEST_P(NetcdfTableLayout, ReadsBackEveryLeafInItsPlace) {
    const TableCase& c = GetParam();
    TempDir dir;
    std::string path = dir.file("table.nc");
    {
        // The inner block ends the table's life before the file is opened again through the
        // library and before the folder is counted.
        NetcdfTable table;
        ASSERT_TRUE(openTable(table, path, {{"history", "made by a test"}})) << table.error();
        std::vector<LeafParameters> leaves;
        std::vector<double> results;
        for (std::size_t first = 0; first < c.leaves; first += c.block) {
            // The last block may be shorter: 4101 leaves in blocks of 333 make twelve full ones
            // and a last one of 105.
            std::size_t count = std::min(c.block, c.leaves - first);
            leaves.clear();
            results.clear();
            for (std::size_t k = first; k < first + count; ++k) {
                leaves.push_back(fakeLeaf(k));
                // The results of a block run leaf by leaf, within a leaf quantity by quantity, and
                // within that sample by sample.
                for (std::size_t q = 0; q < kBatchQuantities; ++q)
                    for (std::size_t i = 0; i < kSampleCount; ++i) results.push_back(fakeResult(k, q, i));
            }
            ASSERT_TRUE(appendLeaves(table, leaves, results)) << table.error();
        }
        ASSERT_TRUE(table.commit()) << table.error();
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file left beside the table";

    int file = -1;
    ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &file), NC_NOERR);
    int leafDim = -1, wavelengthDim = -1, unlimited = -1;
    std::size_t leafCount = 0, wavelengthCount = 0;
    ASSERT_EQ(nc_inq_dimid(file, "leaf", &leafDim), NC_NOERR);
    ASSERT_EQ(nc_inq_dimid(file, "wavelength", &wavelengthDim), NC_NOERR);
    nc_inq_dimlen(file, leafDim, &leafCount);
    nc_inq_dimlen(file, wavelengthDim, &wavelengthCount);
    nc_inq_unlimdim(file, &unlimited);
    EXPECT_EQ(leafCount, c.leaves);
    EXPECT_EQ(wavelengthCount, 421u);
    // The leaf dimension must be the unlimited one, which is what allows the table to grow by
    // appending.
    EXPECT_EQ(unlimited, leafDim);

    int wavelength = -1;
    ASSERT_EQ(nc_inq_varid(file, "wavelength", &wavelength), NC_NOERR);
    std::vector<int> nm(kSampleCount);
    nc_get_var_int(file, wavelength, nm.data());
    EXPECT_EQ(nm.front(), 400);
    EXPECT_EQ(nm.back(), 2500);
    EXPECT_EQ(textAttribute(file, wavelength, "units"), "nm");

    const char* quantities[] = {"infinite_reflectance", "reflectance", "transmittance"};
    // Holds one quantity of all leaves, and serves for the shorter parameter columns later. At
    // least one leaf's room is made so that the vector is never empty.
    std::vector<double> values(std::max<std::size_t>(c.leaves, 1) * kSampleCount);
    // Mismatches are counted and checked once: the largest table has over five million values, and
    // an expectation for each would be slow and flood the output.
    std::size_t wrong = 0;
    for (std::size_t q = 0; q < 3; ++q) {
        int id = -1;
        ASSERT_EQ(nc_inq_varid(file, quantities[q], &id), NC_NOERR) << quantities[q];
        int shuffle = 0, deflate = 0, level = 0;
        nc_inq_var_deflate(file, id, &shuffle, &deflate, &level);
        EXPECT_TRUE(shuffle && deflate) << quantities[q] << " is compressed";
        if (c.leaves == 0) continue;
        ASSERT_EQ(nc_get_var_double(file, id, values.data()), NC_NOERR);
        for (std::size_t k = 0; k < c.leaves; ++k)
            for (std::size_t i = 0; i < kSampleCount; ++i) {
                // In the file each quantity is an array of its own, leaf by wavelength, unlike the
                // appended block where the three quantities of a leaf lie together.
                double want = fakeResult(k, q, i), got = values[k * kSampleCount + i];
                // A NaN is unequal even to itself, so the expected NaN needs its own comparison.
                if (!(got == want || (std::isnan(got) && std::isnan(want)))) ++wrong;
            }
    }
    EXPECT_EQ(wrong, 0u);
    for (const ParameterInfo& info : kParameterTable) {
        int id = -1;
        ASSERT_EQ(nc_inq_varid(file, std::string(info.field).c_str(), &id), NC_NOERR) << info.field;
        EXPECT_EQ(textAttribute(file, id, "units"), info.unit);
        EXPECT_EQ(textAttribute(file, id, "long_name"), info.longName);
        if (c.leaves == 0) continue;
        nc_get_var_double(file, id, values.data());
        // info.member points to the field of LeafParameters that this column stands for, so the
        // one loop covers every parameter.
        for (std::size_t k = 0; k < c.leaves; ++k)
            if (values[k] != fakeLeaf(k).*info.member) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(textAttribute(file, NC_GLOBAL, "Conventions"), "CF-1.10");
    EXPECT_EQ(textAttribute(file, NC_GLOBAL, "history"), "made by a test");
    nc_close(file);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, NetcdfTableLayout,
    testing::Values(TableCase{"NoLeaf", 0, 10}, TableCase{"OneLeaf", 1, 1},
                    TableCase{"OneShortOfAChunk", 127, 50}, TableCase{"OneChunk", 128, 128},
                    TableCase{"OnePastAChunk", 129, 1000},
                    TableCase{"PastABatchInUnevenBlocks", 2 * 2048 + 5, 333}),
    [](const testing::TestParamInfo<TableCase>& row) { return std::string(row.param.name); });

TEST(NetcdfTable, AnAbandonedTableLeavesThePreviousFileAlone) {
    TempDir dir;
    std::string path = dir.file("table.nc");
    writeFile(path, "the previous table");
    {
        NetcdfTable table;
        ASSERT_TRUE(openTable(table, path));
        // 300 leaves are more than two chunks of 128, so the table is abandoned with data in it,
        // not just after opening.
        std::vector<LeafParameters> leaves(300);
        std::vector<double> results(leaves.size() * kBatchValuesPerLeaf, 0.5);
        ASSERT_TRUE(appendLeaves(table, leaves, results));
    }  // never committed
    EXPECT_EQ(readFile(path), "the previous table");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(NetcdfTable, ACommittedTableHasTheModeOfANewFile) {
    TempDir dir;
    std::string path = dir.file("table.nc");
    // The umask belongs to the whole process. It is fixed here so that the result does not depend
    // on the environment, and restored before the first assertion that could leave the test. A new
    // file gets 0666 without the bits of 022, which is 0644.
    mode_t previous = umask(022);
    NetcdfTable table;
    bool made = openTable(table, path) && table.commit();
    umask(previous);
    ASSERT_TRUE(made) << table.error();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The temporary beside it is named after it, cut to the folder's name limit.
TEST(NetcdfTable, ATableMayHaveTheLongestNameTheSystemAllows) {
    TempDir dir;
    // 252 characters and ".nc" make 255, the longest file name on common Linux file systems;
    // anything added to it for a temporary name would be too long.
    std::string path = dir.file(std::string(252, 'n') + ".nc");
    writeFile(path, "the previous table");
    NetcdfTable table;
    ASSERT_TRUE(openTable(table, path) && table.commit()) << table.error();
    // A netCDF-4 file is an HDF5 file and begins with this signature, so the old text has been
    // replaced.
    EXPECT_EQ(readFile(path).substr(0, 4), "\x89HDF");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Each refused target is still what it was afterwards.
TEST(NetcdfTable, TargetsThatATableMayNotReplaceAreRefusedWithAReason) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
    writeFile(dir.file("kept.nc"), "read-only table");
    chmod(dir.file("kept.nc").c_str(), 0444);
    std::filesystem::create_directory(dir.file("folder"));
    const std::pair<const char*, const char*> refusals[] = {
        {"nowhere/table.nc", "cannot create a file beside it"},
        {"pipe", "not a regular file"},
        {"folder", "not a regular file"},
        {"kept.nc", "read-only"},
    };
    for (const auto& [name, reason] : refusals) {
        NetcdfTable table;
        EXPECT_FALSE(openTable(table, dir.file(name))) << name;
        EXPECT_NE(table.error().find(reason), std::string::npos) << name << ": " << table.error();
        // After a refused open, commit must fail too, so a caller that checks only the commit
        // still learns of it.
        EXPECT_FALSE(table.commit()) << name;
    }
    struct stat st;
    ASSERT_EQ(stat(dir.file("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(readFile(dir.file("kept.nc")), "read-only table");
    // The pipe, the read-only table and the folder; a fourth entry would be a leftover temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(NetcdfTable, ASymbolicLinkIsFollowedToTheTableItNames) {
    TempDir dir;
    writeFile(dir.file("real.nc"), "previous");
    // The link is relative, so its target is looked up in the link's folder and not in the current
    // one.
    std::filesystem::create_symlink("real.nc", dir.file("link.nc"));
    NetcdfTable table;
    ASSERT_TRUE(openTable(table, dir.file("link.nc")) && table.commit()) << table.error();
    // Renaming a finished file onto the link's own path would replace the link and leave real.nc
    // as it was; both checks together rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.nc")));
    EXPECT_EQ(readFile(dir.file("real.nc")).substr(0, 4), "\x89HDF");
}

}  // namespace
}  // namespace foliara
