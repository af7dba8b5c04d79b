// foliara-cli stopped by Ctrl-C or a kill while it writes its result.

#include <signal.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>
#include <vector>

#include "tests/run_process.h"

namespace foliara {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// The names in the run's folder other than its input and its output.
std::vector<std::string> othersIn(const TempDir& dir, const std::string& output) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        std::string file = entry.path().filename().string();
        if (file != "leaves.csv" && file != output) names.push_back(file);
    }
    return names;
}

// The file that a run writes into beside its output, once it is there
// (within ten seconds), else "".
std::string temporaryBeside(const TempDir& dir, const std::string& output) {
    for (int k = 0; k < 1000; ++k) {
        if (std::vector<std::string> names = othersIn(dir, output); !names.empty()) return names[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

struct InterruptCase {
    const char* name;
    int signal;
    int status;
    std::vector<std::string> command;  // reads leaves.csv, writes output
    const char* output;
    std::string rows;  // what comes through leaves.csv before the signal
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class CliInterrupt : public testing::TestWithParam<InterruptCase> {};

// The input comes through a pipe that stays open, so that the command is
// certainly still writing when the signal comes.
TEST_P(CliInterrupt, RemovesItsTemporaryFileAndKeepsThePreviousResult) {
    const InterruptCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file(c.output), "previous\n");
    ASSERT_EQ(mkfifo(dir.file("leaves.csv").c_str(), 0600), 0);
    std::vector<std::string> arguments = c.command;
    arguments.insert(arguments.end(), {"-o", c.output, "-q"});
    StartedProcess run(FOLIARA_CLI, arguments, dir.path().string());
    int feed = open(dir.file("leaves.csv").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    ASSERT_EQ(write(feed, c.rows.data(), c.rows.size()), static_cast<ssize_t>(c.rows.size()));

    std::string temporary = temporaryBeside(dir, c.output);
    kill(run.pid(), c.signal);
    ProcessResult r = run.finish();
    close(feed);

    EXPECT_THAT(temporary, testing::MatchesRegex("\\." + std::regex_replace(c.output, std::regex("\\."), "\\.") +
                                                 "\\.foliara-tmp-[A-Za-z0-9]{6}"))
        << "a file left by a hard kill is recognisably ours";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(readFile(dir.file(c.output)), "previous\n");
    EXPECT_THAT(othersIn(dir, c.output), testing::IsEmpty());
}

const std::vector<std::string> kBatch = {"batch", "-i", "leaves.csv"};
const std::vector<std::string> kFit = {"fit", "--rows", "leaves.csv"};
const std::string kLeaf = "cellDiameter\n40\n";
// The table's header names its columns, which the fits' table is opened with.
const std::string kSpectrumHeader = "R_400,R_405\n";

INSTANTIATE_TEST_SUITE_P(Cases, CliInterrupt,
                         testing::Values(
                             InterruptCase{"CtrlCDuringCsv", SIGINT, 130, kBatch, "out.csv", kLeaf},
                             InterruptCase{"KillDuringNpy", SIGTERM, 143, kBatch, "out.npy", kLeaf},
                             InterruptCase{"CtrlCDuringNetcdfTable", SIGINT, 130, kBatch, "lut.nc", kLeaf},
                             InterruptCase{"KillDuringNetcdfFits", SIGTERM, 143, kFit, "fits.nc", kSpectrumHeader},
                             InterruptCase{"ClosedTerminalDuringCsv", SIGHUP, 129, kBatch, "out.csv", kLeaf},
                             InterruptCase{"QuitKeyDuringNetcdfTable", SIGQUIT, 131, kBatch, "lut.nc", kLeaf},
                             InterruptCase{"ClosedTerminalDuringFits", SIGHUP, 129, kFit, "fits.csv", kSpectrumHeader}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace foliara
