// foliara-cli stopped by Ctrl-C or a kill while it writes its result.

#include <signal.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/run_process.h"

namespace foliara {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// The hidden file beside `name` that a run writes into, once it is there
// (within ten seconds), else "".
std::string temporaryBeside(const TempDir& dir, const std::string& name) {
    for (int k = 0; k < 1000; ++k) {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            std::string file = entry.path().filename().string();
            if (file.starts_with("." + name)) return file;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

struct InterruptCase {
    const char* name;
    int signal;
    int status;
    const char* output;
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class CliInterrupt : public testing::TestWithParam<InterruptCase> {};

// The leaves come through a pipe that stays open, so that the batch is
// certainly still writing when the signal comes.
TEST_P(CliInterrupt, RemovesItsTemporaryFileAndKeepsThePreviousResult) {
    const InterruptCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file(c.output), "previous\n");
    ASSERT_EQ(mkfifo(dir.file("leaves.csv").c_str(), 0600), 0);
    StartedProcess batch(FOLIARA_CLI, {"batch", "-i", "leaves.csv", "-o", c.output, "-q"},
                         dir.path().string());
    int feed = open(dir.file("leaves.csv").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    std::string rows = "cellDiameter\n40\n";
    ASSERT_EQ(write(feed, rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));

    std::string temporary = temporaryBeside(dir, c.output);
    kill(batch.pid(), c.signal);
    ProcessResult r = batch.finish();
    close(feed);

    EXPECT_THAT(temporary, testing::MatchesRegex("\\." + std::regex_replace(c.output, std::regex("\\."), "\\.") +
                                                 "\\.foliara-tmp-[A-Za-z0-9]{6}"))
        << "a file left by a hard kill is recognisably ours";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(readFile(dir.file(c.output)), "previous\n");
    EXPECT_FALSE(fs::exists(dir.file(temporary)));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliInterrupt,
                         testing::Values(InterruptCase{"CtrlCDuringCsv", SIGINT, 130, "out.csv"},
                                         InterruptCase{"KillDuringNpy", SIGTERM, 143, "out.npy"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace foliara
