#include "data/output_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/test_support.h"

namespace foliara {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

bool writeText(const std::string& path, const std::string& text) {
    OutputFile file;
    if (!file.open(path)) return false;
    file.write(text);
    return file.commit();
}

TEST(OutputFile, ReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    std::string path = dir.file("r.out");
    writeFile(path, "old\n");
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
    fs::create_symlink("real/r.out", dir.file("link.out"));
    ASSERT_TRUE(writeText(dir.file("link.out"), "new\n"));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.out")));
    EXPECT_EQ(readFile(dir.file("real/r.out")), "new\n");
}

TEST(OutputFile, ReadOnlyFileIsRefusedAndKept) {
    TempDir dir;
    std::string path = dir.file("r.out");
    writeFile(path, "precious\n");
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_FALSE(writeText(path, "new\n"));
    EXPECT_EQ(readFile(path), "precious\n");
}

TEST(OutputFile, UncommittedOrFailedWriteLeavesTheTargetAlone) {
    TempDir dir;
    std::string path = dir.file("r.out");
    writeFile(path, "precious\n");
    {
        OutputFile file;
        ASSERT_TRUE(file.open(path));
        file.write("half");
    }
    EXPECT_EQ(readFile(path), "precious\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(OutputFile, DeviceIsWrittenDirectlyAndAFullDiskIsReported) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    EXPECT_FALSE(writeText("/dev/full", std::string(100000, 'x')));
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device is never replaced";
    EXPECT_TRUE(writeText("/dev/null", "anything"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Mapped bytes land between what was written before and after them, at an
// offset that is not on a page; a file that cannot be rewritten maps nothing.
TEST(OutputFile, MappedBytesAreFilledInPlaceBetweenTheWrites) {
    TempDir dir;
    std::string path = dir.file("r.out");
    {
        OutputFile file;
        ASSERT_TRUE(file.open(path));
        file.write("head");
        char* first = file.appendMapped(5000);
        char* second = file.appendMapped(3);
        ASSERT_TRUE(first && second);
        std::fill(first, first + 5000, 'a');
        std::copy_n("xyz", 3, second);
        file.releaseMapped(first, 5000);
        file.releaseMapped(second, 3);
        file.write("tail");
        ASSERT_TRUE(file.rewrite(0, "HE"));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(readFile(path), "HEad" + std::string(5000, 'a') + "xyztail");
    OutputFile device;
    ASSERT_TRUE(device.open("/dev/null"));
    EXPECT_EQ(device.appendMapped(10), nullptr);
}

TEST(OutputFile, MissingFolderAndFolderTargetCannotBeOpened) {
    TempDir dir;
    OutputFile file;
    EXPECT_FALSE(file.open(dir.file("missing/r.out")));
    EXPECT_FALSE(file.open(dir.path().string()));
    EXPECT_FALSE(file.open(""));
}

}  // namespace
}  // namespace foliara
