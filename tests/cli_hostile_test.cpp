// foliara-cli under hostile conditions: full disks, low limits on processes.

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>

#include "tests/run_process.h"

namespace foliara {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using testing::HasSubstr;

// The names in a folder.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A folder on a disk of its own, 2 MiB of tmpfs, filled up to `freeBytes`:
// mounted in this test's own mount namespace, so that nothing outside sees it
// and it goes with the test process. mounted() is false where the test may
// not mount one.
class SmallDisk {
public:
    SmallDisk(const fs::path& folder, const std::string& previous, std::size_t freeBytes)
        : folder_(folder) {
        fs::create_directory(folder_);
        static const bool ownNamespace =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        mounted_ = ownNamespace && mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=2m,mode=1777") == 0;
        if (!mounted_) return;
        writeFile((folder_ / previous).string(), "previous\n");
        struct statvfs disk {};
        statvfs(folder_.c_str(), &disk);
        std::size_t available = disk.f_bavail * disk.f_frsize;
        writeFile((folder_ / "fill").string(), std::string(available > freeBytes ? available - freeBytes : 0, 'x'));
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path folder_;
    bool mounted_ = false;
};

// Where no disk can be mounted, a limit on the size of the files the process
// writes fails its writes as a full disk does.
std::function<void()> filesOfAtMost(std::size_t bytes) {
    return [bytes] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

std::string leafTable(int leaves) {
    std::string text = "cellDiameter,leafThickness\n";
    for (int k = 0; k < leaves; ++k) text += std::to_string(30 + k % 40) + ",1.5\n";
    return text;
}

struct FullDiskCase {
    const char* name;
    std::vector<std::string> command;  // writes disk/<target>
    const char* target;
    std::size_t freeBytes;
};
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class CliFullDisk : public testing::TestWithParam<FullDiskCase> {};

// One line that says what failed, status 1, the previous file as it was and
// nothing left beside it: no crash in the libraries' exit, no diagnostics of
// theirs from any thread.
TEST_P(CliFullDisk, FailsWithOneLineAndKeepsThePreviousFile) {
    const FullDiskCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out"}).status, 0);
    writeFile(dir.file("leaves.csv"), leafTable(3000));
    const std::string target = std::string("disk/") + c.target;
    SmallDisk disk(dir.path() / "disk", c.target, c.freeBytes);
    std::function<void()> limit;
    if (!disk.mounted()) {
        writeFile(dir.file(target), "previous\n");
        limit = filesOfAtMost(c.freeBytes);
    }
    std::vector<std::string> arguments = c.command;
    arguments.insert(arguments.end(), {target, "-q"});
    ProcessResult r = StartedProcess(FOLIARA_CLI, arguments, dir.path().string(), limit).finish();

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(lines(r.err), testing::ElementsAre(testing::StartsWith("foliara-cli " + c.command[0] +
                                                                       ": Could not ")));
    EXPECT_EQ(readFile(dir.file(target)), "previous\n");
    std::set<std::string> expected{c.target};
    if (disk.mounted()) expected.insert("fill");
    EXPECT_EQ(namesIn(dir.path() / "disk"), expected);
}

const std::vector<std::string> kFit = {"fit", "-m", "leaf.out", "-o"};
const std::vector<std::string> kBatch = {"batch", "-i", "leaves.csv", "-o"};

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFullDisk,
    testing::Values(
        FullDiskCase{"FitsToNetcdfWithNoRoomForItsLayout", kFit, "fits.nc", 8 << 10},
        FullDiskCase{"TableToNetcdfWithNoRoomForItsLayout", kBatch, "table.nc", 8 << 10},
        FullDiskCase{"TableToNetcdfFullAfterItsFirstChunks", kBatch, "table.nc", 400 << 10},
        FullDiskCase{"TableToCsv", kBatch, "table.csv", 64 << 10},
        FullDiskCase{"FitReport", {"fit", "-m", "leaf.out", "-o", "-", "--json"}, "report.json", 0}),
    [](const auto& row) { return std::string(row.param.name); });

// A user of its own with a limit on processes, which counts its threads too:
// a user id that no other process has, so that only this run's count. The
// leak checker of a sanitizer build needs a thread of its own at exit.
std::function<void()> asUserWithProcessesAtMost(int processes) {
    return [processes] {
        std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS", (sanitizer + ":detect_leaks=0").c_str(), 1);
        const auto user = static_cast<uid_t>(61000 + getpid() % 4000);
        rlimit limit{static_cast<rlim_t>(processes), static_cast<rlim_t>(processes)};
        if (setgid(user) != 0 || setuid(user) != 0 || setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(126);
    };
}

struct ThreadLimitCase {
    const char* name;
    std::vector<std::string> command;  // writes out.<format>
    const char* output;
    bool threadsAskedFor;  // else as many as can start
};
void PrintTo(const ThreadLimitCase& c, std::ostream* os) { *os << c.name; }

class CliThreadLimit : public testing::TestWithParam<ThreadLimitCase> {};

// From 5 to 16 processes, on however many cores: a smaller team, or (for a
// number of threads asked for) the message that they cannot start, never a
// dead process, and never a file left beside the output.
TEST_P(CliThreadLimit, GivesASmallerTeamOrAClearMessage) {
    const ThreadLimitCase& c = GetParam();
    if (!runningAsRoot()) GTEST_SKIP() << "a limit on processes needs a user of its own, which only root can become";
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    writeFile(dir.file("leaves.csv"), leafTable(60));
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "spectra.csv"}).status, 0);
    writeFile(dir.file("leaves.csv"), leafTable(5000));
    for (int processes : {5, 6, 8, 12, 16}) {
        SCOPED_TRACE(std::to_string(processes) + " processes");
        std::vector<std::string> arguments = c.command;
        arguments.insert(arguments.end(), {"-o", c.output, "-q"});
        if (c.threadsAskedFor) arguments.insert(arguments.end(), {"--threads", "15"});
        ProcessResult r = StartedProcess(FOLIARA_CLI, arguments, dir.path().string(),
                                         asUserWithProcessesAtMost(processes))
                              .finish();
        if (c.threadsAskedFor && r.status == 1) {
            EXPECT_THAT(r.err, testing::MatchesRegex("foliara-cli [a-z]+: .*could not start .*threads "
                                                     "\\(Resource temporarily unavailable\\).*\n"));
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(fs::exists(dir.file(c.output)));
        }
        std::set<std::string> expected{"leaves.csv", "spectra.csv"};
        if (r.status == 0) expected.insert(c.output);
        EXPECT_EQ(namesIn(dir.path()), expected) << "nothing beside the output";
        fs::remove(dir.file(c.output));
    }
}

const std::vector<std::string> kBatchLeaves = {"batch", "-i", "leaves.csv"};
const std::vector<std::string> kFitRows = {"fit", "--rows", "spectra.csv", "--fix", "nitrogenContent=1.5"};

INSTANTIATE_TEST_SUITE_P(
    Cases, CliThreadLimit,
    testing::Values(ThreadLimitCase{"TableToCsv", kBatchLeaves, "out.csv", false},
                    ThreadLimitCase{"TableToNetcdf", kBatchLeaves, "out.nc", false},
                    ThreadLimitCase{"TableToNetcdfOnFifteenThreads", kBatchLeaves, "out.nc", true},
                    ThreadLimitCase{"FitsOfRows", kFitRows, "fits.csv", false},
                    ThreadLimitCase{"FitsOfRowsOnFifteenThreads", kFitRows, "fits.csv", true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace foliara
