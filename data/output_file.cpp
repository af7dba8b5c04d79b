#include "data/output_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

namespace foliara {
namespace {

std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links (a dangling one names the file to create). Gives up
// on a loop after as many links as the system itself follows.
bool followLinks(std::string path, std::string& target) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t length = readlink(path.c_str(), buffer.data(), PATH_MAX);
        if (length < 0) return false;
        std::string link(buffer.data(), static_cast<size_t>(length));
        path = (link.front() == '/') ? link : directoryOf(path) + "/" + link;
    }
    return false;
}

std::uintptr_t pageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (stream_ && mode_ != Mode::StandardOutput) std::fclose(stream_);
    if (mode_ == Mode::StandardOutput) std::fflush(stream_);
    if (mode_ == Mode::Replace) unlink(temporary_.c_str());
    stream_ = nullptr;
    mode_ = Mode::Closed;
}

bool OutputFile::open(const std::string& path) {
    discard();
    failed_ = false;
    if (path == "-") {
        mode_ = Mode::StandardOutput;
        stream_ = stdout;
        return true;
    }
    if (path.empty() || !followLinks(path, target_)) return false;

    struct stat st;
    bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return false;
        stream_ = std::fopen(target_.c_str(), "w");
        if (!stream_) return false;
        mode_ = Mode::Direct;
        return true;
    }
    if (exists && (access(target_.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) return false;

    temporary_ = directoryOf(target_) + "/." + baseNameOf(target_) + ".XXXXXX";
    int fd = mkstemp(temporary_.data());
    if (fd < 0) return false;
    // The replacement keeps the permissions of the file it replaces.
    fchmod(fd, exists ? (st.st_mode & 07777) : newFileMode());
    stream_ = fdopen(fd, "w");
    if (!stream_) {
        close(fd);
        unlink(temporary_.c_str());
        return false;
    }
    mode_ = Mode::Replace;
    return true;
}

bool OutputFile::write(std::string_view data) {
    if (mode_ == Mode::Closed) return false;
    if (std::fwrite(data.data(), 1, data.size(), stream_) != data.size()) failed_ = true;
    return !failed_;
}

bool OutputFile::rewrite(long offset, std::string_view data) {
    if (!canRewrite()) return false;
    if (std::fseek(stream_, offset, SEEK_SET) != 0) failed_ = true;
    if (!failed_) write(data);
    if (std::fseek(stream_, 0, SEEK_END) != 0) failed_ = true;
    return !failed_;
}

char* OutputFile::appendMapped(std::size_t size) {
    if (!canRewrite() || failed_ || size == 0) return nullptr;
    failed_ = std::fflush(stream_) != 0 || std::fseek(stream_, 0, SEEK_END) != 0;
    off_t offset = failed_ ? -1 : ftello(stream_);
    int fd = fileno(stream_);
    auto length = static_cast<off_t>(size);
    if (offset < 0 || posix_fallocate(fd, offset, length) != 0) {
        failed_ = true;
        return nullptr;
    }
    // A mapping starts on a page; the bytes asked for start inside it.
    off_t start = offset / static_cast<off_t>(pageSize()) * static_cast<off_t>(pageSize());
    void* base = mmap(nullptr, size + static_cast<std::size_t>(offset - start),
                      PROT_READ | PROT_WRITE, MAP_SHARED, fd, start);
    if (base == MAP_FAILED || fseeko(stream_, offset + length, SEEK_SET) != 0) {
        if (base != MAP_FAILED) munmap(base, size + static_cast<std::size_t>(offset - start));
        failed_ = true;
        return nullptr;
    }
    return static_cast<char*>(base) + (offset - start);
}

void OutputFile::releaseMapped(char* data, std::size_t size) {
    auto address = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t start = address / pageSize() * pageSize();
    munmap(reinterpret_cast<void*>(start), size + (address - start));
}

bool OutputFile::commit() {
    if (mode_ == Mode::Closed) return false;
    bool ok = !failed_;
    ok = std::fflush(stream_) == 0 && ok;
    ok = !std::ferror(stream_) && ok;
    if (mode_ == Mode::StandardOutput) {
        stream_ = nullptr;
        mode_ = Mode::Closed;
        return ok;
    }
    if (mode_ == Mode::Replace) ok = fsync(fileno(stream_)) == 0 && ok;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (mode_ == Mode::Replace) {
        ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
        if (!ok) unlink(temporary_.c_str());
    }
    mode_ = Mode::Closed;
    return ok;
}

}  // namespace foliara
