#include "data/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace foliara {
namespace {

// The temporary files open now, where a signal handler can reach them: fixed
// slots of plain characters, since a handler may neither allocate nor lock.
constexpr int kTemporarySlots = 16;
enum SlotState { kFree, kFilling, kInUse };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
TemporarySlot temporarySlots[kTemporarySlots];

int rememberTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int k = 0; k < kTemporarySlots; ++k) {
        int expected = kFree;
        if (!temporarySlots[k].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(temporarySlots[k].path, path.c_str(), path.size() + 1);
        temporarySlots[k].state.store(kInUse);
        return k;
    }
    return -1;
}

void forgetTemporary(int& slot) {
    if (slot >= 0) temporarySlots[slot].state.store(kFree);
    slot = -1;
}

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

// ".<name>.foliara-tmp-XXXXXX", the name cut (at a character boundary of
// UTF-8) so that the whole stays within the file system's limit.
std::string temporaryNameFor(const std::string& target) {
    constexpr std::string_view kSuffix = ".foliara-tmp-XXXXXX";
    std::string directory = directoryOf(target);
    long limit = pathconf(directory.c_str(), _PC_NAME_MAX);
    std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    std::string name = baseNameOf(target);
    std::size_t room = nameMax > 1 + kSuffix.size() ? nameMax - 1 - kSuffix.size() : 0;
    if (name.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80) --room;
        name.resize(room);
    }
    return directory + "/." + name + std::string(kSuffix);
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
        if (length <= 0) return false;
        std::string link(buffer.data(), static_cast<size_t>(length));
        path = (link.front() == '/') ? link : directoryOf(path) + "/" + link;
    }
    return false;
}

// The descriptor a name such as /dev/stdout or /dev/fd/63 stands for, or -1.
// Its link text ("pipe:[1234]", "socket:[99]") is no path, and a socket
// cannot be opened by name at all, so such names are written through the
// descriptor itself.
int descriptorNamed(const std::string& path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(prefix) || path.size() == prefix.size()) continue;
        std::string digits = path.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(digits);
    }
    return -1;
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void removeTemporaryOutputFiles() noexcept {
    for (TemporarySlot& slot : temporarySlots)
        if (slot.state.load() == kInUse) unlink(slot.path);
}

bool TemporaryFile::create(const std::string& target) {
    drop();
    std::string name = temporaryNameFor(target);
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) return false;
    slot_ = rememberTemporary(name);
    path_ = std::move(name);
    // mkstemp makes the file private; the output gets the mode of any new file.
    fchmod(descriptor, newFileMode());
    close(descriptor);
    return true;
}

bool TemporaryFile::adopt(const std::string& path) {
    drop();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    slot_ = rememberTemporary(path);
    path_ = path;
    return true;
}

bool TemporaryFile::moveTo(const std::string& target) {
    // On the disk first, as OutputFile's commit does: renamed before, a
    // crash could leave the target without its data.
    int descriptor = path_.empty() ? -1 : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    bool synced = descriptor >= 0 && fsync(descriptor) == 0;
    if (descriptor >= 0) close(descriptor);
    if (!synced || std::rename(path_.c_str(), target.c_str()) != 0) {
        drop();
        return false;
    }
    forgetTemporary(slot_);
    path_.clear();
    return true;
}

void TemporaryFile::drop() {
    if (!path_.empty()) unlink(path_.c_str());
    forgetTemporary(slot_);
    path_.clear();
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (stream_ && mode_ != Mode::StandardOutput) std::fclose(stream_);
    if (mode_ == Mode::StandardOutput) std::fflush(stream_);
    if (mode_ == Mode::Replace) unlink(temporary_.c_str());
    forgetTemporary(temporarySlot_);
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
    if (path.empty()) return false;
    unsent_ = 0;
    sentUpTo_ = 0;

    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return !S_ISDIR(st.st_mode) && openDirect(path);
    if (!followLinks(path, target_)) return false;

    bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && (access(target_.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) return false;
    // A new file in place of one with other names would cut those off.
    if (exists && st.st_nlink > 1) return openInPlace();
    if (openReplacement(exists ? &st : nullptr)) return true;
    return exists && openInPlace();
}

bool OutputFile::openDirect(const std::string& path) {
    int descriptor = descriptorNamed(path);
    stream_ = descriptor >= 0 ? fdopen(dup(descriptor), "w") : std::fopen(path.c_str(), "w");
    if (!stream_) return false;
    mode_ = Mode::Direct;
    return true;
}

bool OutputFile::openInPlace() {
    stream_ = std::fopen(target_.c_str(), "w");
    if (!stream_) return false;
    mode_ = Mode::InPlace;
    return true;
}

bool OutputFile::openReplacement(const struct ::stat* replaced) {
    temporary_ = temporaryNameFor(target_);
    int fd = mkstemp(temporary_.data());
    if (fd < 0) return false;
    temporarySlot_ = rememberTemporary(temporary_);
    bool kept = true;
    if (replaced) {
        if (replaced->st_uid != geteuid() || replaced->st_gid != getegid())
            kept = fchown(fd, replaced->st_uid, replaced->st_gid) == 0;
        // After the owner, which may clear the set-user-id and set-group-id bits.
        kept = kept && fchmod(fd, replaced->st_mode & 07777) == 0;
    } else {
        fchmod(fd, newFileMode());
    }
    stream_ = kept ? fdopen(fd, "w") : nullptr;
    if (!stream_) {
        close(fd);
        unlink(temporary_.c_str());
        forgetTemporary(temporarySlot_);
        return false;
    }
    mode_ = Mode::Replace;
    return true;
}

bool OutputFile::write(std::string_view data) {
    if (mode_ == Mode::Closed) return false;
    if (std::fwrite(data.data(), 1, data.size(), stream_) != data.size()) failed_ = true;
    unsent_ += data.size();
    if (unsent_ >= kWritebackStep && canRewrite() && !failed_) startWriteback();
    return !failed_;
}

// Left to the kernel, a large file's pages wait in memory until commit's
// fsync and are then written by one thread while the program waits; started
// every few megabytes, the disk writes them while the next ones are computed.
// SYNC_FILE_RANGE_WRITE only starts the writes and waits for none of them to
// end (a full queue of the disk may still hold it back a little).
void OutputFile::startWriteback() {
    unsent_ = 0;
    if (std::fflush(stream_) != 0) {
        failed_ = true;
        return;
    }
    off_t end = ftello(stream_);
    if (end > sentUpTo_) {
        sync_file_range(fileno(stream_), sentUpTo_, end - sentUpTo_, SYNC_FILE_RANGE_WRITE);
        sentUpTo_ = end;
    }
}

bool OutputFile::rewrite(long offset, std::string_view data) {
    if (!canRewrite()) return false;
    if (std::fseek(stream_, offset, SEEK_SET) != 0) failed_ = true;
    if (!failed_) write(data);
    if (std::fseek(stream_, 0, SEEK_END) != 0) failed_ = true;
    return !failed_;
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
    if (mode_ == Mode::Replace || mode_ == Mode::InPlace) ok = fsync(fileno(stream_)) == 0 && ok;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (mode_ == Mode::Replace) {
        ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
        if (!ok) unlink(temporary_.c_str());
        forgetTemporary(temporarySlot_);
    }
    mode_ = Mode::Closed;
    return ok;
}

}  // namespace foliara
