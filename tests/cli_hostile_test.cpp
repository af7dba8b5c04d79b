// foliara-cli under hostile conditions: full disks, low limits on processes.

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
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
    // HDF5 keeps the memory of a file whose close failed, and frees it in no
    // way that the program can reach: not ours for the leak checker of a
    // sanitizer build to report.
    const std::string suppressions = dir.file("leaks.supp");
    writeFile(suppressions, "leak:libhdf5\n");
    std::function<void()> limit = [suppressions] {
        setenv("LSAN_OPTIONS", ("suppressions=" + suppressions + ":print_suppressions=0").c_str(), 1);
    };
    if (!disk.mounted()) {
        writeFile(dir.file(target), "previous\n");
        limit = [limit, fileLimit = filesOfAtMost(c.freeBytes)] {
            limit();
            fileLimit();
        };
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
        // Room for less than the report, but for the line that says so:
        // where no disk can be mounted (a container, a chroot), the limit
        // on file sizes holds for the captured standard error as well.
        FullDiskCase{"FitReport", {"fit", "-m", "leaf.out", "-o", "-", "--json"}, "report.json", 512}),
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

struct OverwriteCase {
    const char* name;
    std::vector<std::string> command;
    const char* refusal;  // "<option> <name> and <option> <name>"
};
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class CliOutputOverInput : public testing::TestWithParam<OverwriteCase> {};

// Every name for the same file: itself, ./, its absolute path, a symbolic
// link, another hard link, /dev/fd/N of a descriptor open on it.
TEST_P(CliOutputOverInput, IsRefusedAndTheInputKept) {
    const OverwriteCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "m.out"}).status, 0);
    ASSERT_EQ(cli(dir, {"tables", "-d", "cf"}).status, 0);
    writeFile(dir.file("leaves.csv"), leafTable(3));
    ASSERT_EQ(cli(dir, {"batch", "-q", "-i", "leaves.csv", "-o", "r.csv"}).status, 0);
    fs::create_symlink("m.out", dir.file("link.out"));
    fs::create_hard_link(dir.file("leaves.csv"), dir.file("hard.csv"));
    const std::set<std::string> before = namesIn(dir.path());
    std::map<std::string, std::string> contents;
    for (const char* name : {"m.out", "r.csv", "leaves.csv", "cf/pigment.dat"})
        contents[name] = readFile(dir.file(name));
    std::vector<std::string> arguments;
    for (std::string argument : c.command)
        arguments.push_back(argument == "ABSOLUTE" ? dir.file("r.csv") : argument);
    // Descriptor 7 of the command is open on m.out.
    const std::string measured = dir.file("m.out");
    ProcessResult r = StartedProcess(FOLIARA_CLI, arguments, dir.path().string(), [measured] {
                          dup2(open(measured.c_str(), O_RDONLY), 7);
                      }).finish();

    EXPECT_EQ(r.status, 2) << r.err;
    std::string refusal = c.refusal;
    if (auto at = refusal.find("ABSOLUTE"); at != std::string::npos) refusal.replace(at, 8, dir.file("r.csv"));
    EXPECT_EQ(r.err, "foliara-cli " + c.command[0] + ": " + refusal + " are the same file\n");
    for (const auto& [name, text] : contents) EXPECT_EQ(readFile(dir.file(name)), text) << name;
    EXPECT_EQ(namesIn(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOutputOverInput,
    testing::Values(
        OverwriteCase{"FitsOverTheSpectrum", {"fit", "-m", "m.out", "-o", "m.out"}, "-m m.out and -o m.out"},
        OverwriteCase{"ReportOverTheSpectrum", {"fit", "-m", "m.out", "--json", "./m.out"}, "-m m.out and --json ./m.out"},
        OverwriteCase{"FittedLeafThroughALink", {"fit", "-m", "m.out", "--fitted", "link.out"}, "-m m.out and --fitted link.out"},
        OverwriteCase{"FitsThroughADescriptor", {"fit", "-m", "m.out", "-o", "/dev/fd/7"}, "-m m.out and -o /dev/fd/7"},
        OverwriteCase{"FitsOverTheRowsByItsAbsolutePath", {"fit", "--rows", "r.csv", "-o", "ABSOLUTE"}, "--rows r.csv and -o ABSOLUTE"},
        OverwriteCase{"TwoOutputsOfOneFit", {"fit", "-m", "m.out", "-o", "f.csv", "--json", "./f.csv"}, "-o f.csv and --json ./f.csv"},
        OverwriteCase{"PictureOverTheSpectrum", {"plot", "--measured", "m.out", "-o", "m.out"}, "--measured m.out and -o m.out"},
        OverwriteCase{"PlotResultOverTheSpectrum", {"plot", "--measured", "m.out", "-o", "p.png", "--result", "m.out"}, "--measured m.out and --result m.out"},
        OverwriteCase{"ResultOverACoefficientFile", {"run", "--coefficients", "cf", "-o", "cf/pigment.dat"}, "--coefficients cf/pigment.dat and -o cf/pigment.dat"},
        OverwriteCase{"ResultOverAGivenCoefficientFile", {"run", "--pigment", "cf/pigment.dat", "-o", "./cf/pigment.dat"}, "--pigment cf/pigment.dat and -o ./cf/pigment.dat"},
        OverwriteCase{"TableOverAHardLinkOfItsLeaves", {"batch", "-i", "leaves.csv", "-o", "hard.csv"}, "-i leaves.csv and -o hard.csv"}),
    [](const auto& row) { return std::string(row.param.name); });

// A name that a hostile user chose: a terminal title, a cleared screen, a
// bell, a carriage return, a line end and a right-to-left override.
const std::string kHostile = "evil\x1b]0;OWNED\x07\x1b[2J\r\n\xe2\x80\xae" "lmth.csv";

struct HostileNameCase {
    const char* name;
    std::vector<std::string> command;  // HOSTILE stands for the name, in any argument
};
void PrintTo(const HostileNameCase& c, std::ostream* os) { *os << c.name; }

class CliHostileName : public testing::TestWithParam<HostileNameCase> {};

TEST_P(CliHostileName, ReachesTheTerminalEscaped) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-q", "-o", "leaf.out"}).status, 0);
    writeFile(dir.file("leaves.csv"), leafTable(2));
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().command) {
        std::string text = argument;
        if (auto at = text.find("HOSTILE"); at != std::string::npos) text.replace(at, 7, kHostile);
        arguments.push_back(text);
    }
    ProcessResult r = cli(dir, arguments);
    ASSERT_FALSE(r.err.empty());
    for (const std::string& line : lines(r.err)) {
        for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
        EXPECT_EQ(line.find('\x7f'), std::string::npos) << line;
        EXPECT_EQ(line.find("\xe2\x80\xae"), std::string::npos) << line;
    }
    EXPECT_THAT(r.err, HasSubstr("evil\\x1b]0;OWNED\\x07\\x1b[2J\\r\\n\\xe2\\x80\\xaelmth.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliHostileName,
    testing::Values(
        HostileNameCase{"MissingLeafTable", {"batch", "-i", "HOSTILE", "-o", "out.csv"}},
        HostileNameCase{"MissingSpectrum", {"fit", "-m", "HOSTILE"}},
        HostileNameCase{"WrittenResult", {"run", "-o", "HOSTILE"}},
        HostileNameCase{"UnwritableResult", {"run", "-o", "HOSTILE/leaf.out"}},
        HostileNameCase{"MissingCoefficients", {"run", "--coefficients", "HOSTILE"}},
        HostileNameCase{"OutputOfNoKnownFormat", {"batch", "-i", "leaves.csv", "-o", "HOSTILE.txt"}},
        HostileNameCase{"Format", {"batch", "-i", "leaves.csv", "-o", "out.csv", "--format", "HOSTILE"}},
        HostileNameCase{"Setting", {"run", "--set", "HOSTILE=1"}},
        HostileNameCase{"SettingValue", {"run", "--set", "cellDiameter=HOSTILE"}},
        HostileNameCase{"FreeParameter", {"fit", "-m", "leaf.out", "--free", "HOSTILE"}},
        HostileNameCase{"FixedParameter", {"fit", "-m", "leaf.out", "--fix", "HOSTILE=1"}},
        HostileNameCase{"ExcludedWindow", {"fit", "-m", "leaf.out", "--exclude", "HOSTILE"}},
        HostileNameCase{"QuantityUsed", {"fit", "-m", "leaf.out", "--use", "HOSTILE"}},
        HostileNameCase{"UnknownOption", {"run", "--HOSTILE"}},
        HostileNameCase{"ThreadCount", {"fit", "-m", "leaf.out", "--threads", "HOSTILE"}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace foliara
