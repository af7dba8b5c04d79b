/*
 * Gives each test a folder of its own, helpers that write, read and split whole files, and an
 * observer that logs a run's reports. A test creates a TempDir, builds paths in it with file(),
 * runs the code, then checks the results with filesIn, readFile and lines. The folder lasts only
 * as long as the TempDir object.
 */
#pragma once
// Shared fixtures: a temporary folder per test, whole-file helpers and an
// observer that records what a run reported.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/run_observer.h"

namespace foliara::testing_support {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "foliara-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so it needs a writable string.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // Removing entries requires write permission on the folder, so the owner's rights come
        // back first. The error_code overloads report failure without throwing from the
        // destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The entries of a folder, to see that nothing was left behind.
inline std::size_t filesIn(const TempDir& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                                  std::filesystem::directory_iterator()));
}

// A file that cannot be opened reads as "", the same as an empty one.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A final newline adds no entry: "a\nb\n" gives two lines, while "a\n\nb" gives three.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

inline bool runningAsRoot() { return geteuid() == 0; }

// Order is kept within each list, not between lists.
struct RecordingObserver : RunObserver {
    std::vector<RunStage> stages;
    int ends = 0;
    std::vector<std::string> messages;
    std::vector<std::string> statuses;

    void reached(RunStage stage) override { stages.push_back(stage); }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void ended() override { ++ends; }
};

}  // namespace foliara::testing_support
