/*
 * Writes files through OutputFile and checks what is on disk afterwards: the new text after open,
 * write and commit, or the untouched old file when a step is refused or commit is not reached. An
 * ordinary target is replaced without leaving a temporary beside it, while hard-linked files,
 * files in locked folders, devices, pipes and sockets have to be written directly. The side-effect
 * cases share one test body: each prepares a file, the body writes it as the current or an
 * ordinary user, and the case then checks what else must still hold.
 */
#include "data/output_file.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/test_support.h"

namespace foliara {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

bool writeText(const std::string& path, const std::string& text) {
    OutputFile file;
    if (!file.open(path)) return false;
    // The result of write is not looked at here, so a write that fails has to make commit return
    // false. The full-disk test depends on this.
    file.write(text);
    return file.commit();
}

TEST(OutputFile, ReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    std::string path = dir.file("r.out");
    writeFile(path, "old\n");
    // Mode 0640 is unlike the 0644 a new file commonly gets, so a replacement that took the
    // default mode would be noticed.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeText(path, "new\n"));
    EXPECT_EQ(readFile(path), "new\n");
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST(OutputFile, FollowsASymbolicLinkToTheFileItNames) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    writeFile(dir.file("real/r.out"), "old\n");
    // The link's text is relative to the folder that holds the link. Resolved against the current
    // folder it would name another place.
    fs::create_symlink("real/r.out", dir.file("link.out"));
    ASSERT_TRUE(writeText(dir.file("link.out"), "new\n"));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.out")));
    EXPECT_EQ(readFile(dir.file("real/r.out")), "new\n");
}

TEST(OutputFile, ReadOnlyFileIsRefusedAndKept) {
    TempDir dir;
    std::string path = dir.file("r.out");
    writeFile(path, "precious\n");
    // Renaming a new file over this one needs write permission on the folder only, and root may
    // write to it anyway, so the refusal has to come from checking the file's own mode.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_FALSE(writeText(path, "new\n"));
    EXPECT_EQ(readFile(path), "precious\n");
}

TEST(OutputFile, UncommittedOrFailedWriteLeavesTheTargetAlone) {
    TempDir dir;
    std::string path = dir.file("r.out");
    writeFile(path, "precious\n");
    {
        // The file goes out of scope with text written but not committed, so its destructor must
        // drop the text and remove any temporary.
        OutputFile file;
        ASSERT_TRUE(file.open(path));
        file.write("half");
    }
    EXPECT_EQ(readFile(path), "precious\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(OutputFile, DeviceIsWrittenDirectlyAndAFullDiskIsReported) {
    // This is required first, because opening a missing path would otherwise create an ordinary
    // file of that name.
    ASSERT_TRUE(fs::exists("/dev/full"));
    // Linux answers each write to this device with "no space left", whether the bytes go out
    // during write or wait in a buffer until commit.
    EXPECT_FALSE(writeText("/dev/full", std::string(100000, 'x')));
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device is never replaced";
    EXPECT_TRUE(writeText("/dev/null", "anything"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A file of several writeback steps, written in pieces whose ends fall
// inside the stream's buffer, then patched at its head: what reaches the disk
// early is what the file holds in the end, also when written in place (a
// file with a second name).
TEST(OutputFile, LargeFileWrittenBehindReadsBackWholeWithItsPatchedHead) {
    // Each piece is 3,145,745 bytes. The 17 odd bytes move the end of each piece to a different
    // offset within a block, and with the head the file comes to 25,165,964 bytes.
    std::string piece(3 * 1024 * 1024 + 17, 'a');
    // A marker letter from b to x is set every 4099 bytes, a distance that is no multiple of a
    // block size, so a block lost, repeated or misplaced changes the text. The first marker is b,
    // and the second is g because 4099 % 23 is 5.
    for (std::size_t k = 0; k < piece.size(); k += 4099) piece[k] = static_cast<char>('b' + k % 23);
    // The file starts with "head", and patching its first two bytes with "HE" leaves "HEad".
    std::string expected = "HEad";
    for (int k = 0; k < 8; ++k) expected += piece;
    for (bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "in place" : "replacing");
        TempDir dir;
        std::string path = dir.file("r.out");
        if (secondName) {
            writeFile(path, "old");
            // Renaming a new file over the path would leave the second name with the old contents,
            // so a file with two names has to be written in place.
            fs::create_hard_link(path, dir.file("other name"));
        }
        OutputFile file;
        ASSERT_TRUE(file.open(path));
        file.write("head");
        for (int k = 0; k < 8; ++k) ASSERT_TRUE(file.write(piece));
        // The patch comes after the last piece, when the head may already have left the buffer,
        // and must not change the length of the file.
        ASSERT_TRUE(file.rewrite(0, "HE"));
        ASSERT_TRUE(file.commit());
        // The strings are compared inside EXPECT_TRUE so that a failure does not print 25
        // megabytes of text.
        EXPECT_TRUE(readFile(path) == expected) << "the file differs from what was written";
    }
}

TEST(OutputFile, MissingFolderAndFolderTargetCannotBeOpened) {
    TempDir dir;
    // One object takes all three attempts, so a refused open must leave it fit for another.
    OutputFile file;
    EXPECT_FALSE(file.open(dir.file("missing/r.out")));
    EXPECT_FALSE(file.open(dir.path().string()));
    EXPECT_FALSE(file.open(""));
}

// Runs write as an ordinary user: as nobody when the tests run as root, for
// whom every folder is writable.
bool writeAsOrdinaryUser(const std::function<bool()>& write) {
    if (!runningAsRoot()) return write();
    // Giving up root cannot be undone within a process, so a child does it and the tests go on as
    // root. Memory is not shared with the child: only files and the exit status come back.
    pid_t child = fork();
    if (child == 0) {
        // The group is changed first, because a process that has given up user 0 may no longer
        // change its group.
        bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // _exit ends the child without running the exit handlers or flushing the stream buffers it
        // inherited from the test program.
        _exit(dropped && write() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has not exited normally and counts as a failed write.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct SideEffectCase {
    const char* name;
    // Makes the file to replace (its text "old\n") and gives its path.
    std::function<std::string(const TempDir&)> prepare;
    bool ordinaryUser;  // the writer, else the user running the tests
    bool needsRoot;
    // What else must hold once "new\n" is written.
    std::function<void(const TempDir&, const std::string&)> check;
};
// GoogleTest finds this by its name and prints the case's name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const SideEffectCase& c, std::ostream* os) { *os << c.name; }

class OutputFileSideEffects : public testing::TestWithParam<SideEffectCase> {};

TEST_P(OutputFileSideEffects, ReplacingAFileChangesNothingButItsText) {
    const SideEffectCase& c = GetParam();
    if (c.needsRoot && !runningAsRoot()) GTEST_SKIP() << "only root makes a file of another user";
    TempDir dir;
    // The folder is opened to everyone so that the ordinary user can create a file in it when the
    // tests run as root.
    fs::permissions(dir.path(), fs::perms::all);
    std::string path = c.prepare(dir);
    // The write is wrapped in a function so that it can run either here or in the child process.
    auto write = [&] { return writeText(path, "new\n"); };
    ASSERT_TRUE(c.ordinaryUser ? writeAsOrdinaryUser(write) : write());
    EXPECT_EQ(readFile(path), "new\n");
    c.check(dir, path);
}

std::string oldFile(const std::string& path) {
    // The path is handed back so that a case can create the file and name it in one expression, as
    // the hard-link case does.
    writeFile(path, "old\n");
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileSideEffects,
    testing::Values(
        SideEffectCase{"HardLinksKeepSharingTheFile",
                       [](const TempDir& dir) {
                           fs::create_hard_link(oldFile(dir.file("r.out")), dir.file("other"));
                           return dir.file("r.out");
                       },
                       false, false,
                       [](const TempDir& dir, const std::string&) {
                           EXPECT_EQ(readFile(dir.file("other")), "new\n");
                       }},
        SideEffectCase{"OwnerAndGroupStayAnotherUsers",
                       [](const TempDir& dir) {
                           std::string path = oldFile(dir.file("r.out"));
                           // Only root may give a file away, which is why this case sets
                           // needsRoot.
                           EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
                           return path;
                       },
                       false, true,
                       [](const TempDir&, const std::string& path) {
                           struct stat st;
                           ASSERT_EQ(stat(path.c_str(), &st), 0);
                           EXPECT_EQ(st.st_uid, 65534u);
                           EXPECT_EQ(st.st_gid, 65534u);
                       }},
        SideEffectCase{"WritableFileInAFolderThatIsNotIsWrittenInPlace",
                       [](const TempDir& dir) {
                           fs::create_directory(dir.file("locked"));
                           std::string path = oldFile(dir.file("locked/r.out"));
                           // The file itself is open to the ordinary user, but the folder is
                           // closed on the next line, after the file exists. No temporary can be
                           // created there and no rename done, so writing in place is the only way
                           // left.
                           fs::permissions(path, static_cast<fs::perms>(0666));
                           fs::permissions(dir.file("locked"), static_cast<fs::perms>(0555));
                           return path;
                       },
                       true, false, [](const TempDir&, const std::string&) {}},
        SideEffectCase{"NameOfTheLongestLengthTheSystemAllows",
                       [](const TempDir& dir) { return oldFile(dir.file(std::string(255, 'n'))); },
                       false, false,
                       [](const TempDir& dir, const std::string&) {
                           // The name already has 255 characters, so the temporary needs a shorter
                           // one, and it must be gone afterwards.
                           EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()),
                                                   fs::directory_iterator()),
                                     1);
                       }}),
    [](const auto& row) { return std::string(row.param.name); });

// A pipe or a socket named through a descriptor link, whose link text
// ("pipe:[1234]") is no path.
TEST(OutputFile, WritesToAPipeOrASocketWhateverNameItHas) {
    struct Channel {
        const char* name;
        bool socket;
        const char* folder;
    };
    for (Channel channel : {Channel{"pipe", false, "/dev/fd/"},
                            Channel{"socket", true, "/proc/self/fd/"}}) {
        int ends[2];
        // In a pipe the first descriptor reads and the second writes. A socket pair works both
        // ways, so the same roles suit it.
        ASSERT_EQ(channel.socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : pipe(ends), 0);
        int readEnd = ends[0], writeEnd = ends[1];
        // Linux refuses to open a socket through such a link, so the socket row passes only if the
        // descriptor is reached in some other way than by opening its path.
        EXPECT_TRUE(writeText(channel.folder + std::to_string(writeEnd), "through\n"))
            << channel.name;
        // With the writing end closed, a read that finds nothing reports the end of the data
        // instead of waiting for ever.
        close(writeEnd);
        // The zeros after the eight bytes read end the string for the comparison below.
        char buffer[16] = {};
        EXPECT_EQ(read(readEnd, buffer, sizeof buffer), 8) << channel.name;
        EXPECT_STREQ(buffer, "through\n") << channel.name;
        close(readEnd);
    }
}

}  // namespace
}  // namespace foliara
