/*
 * Checks by plain reads that a file is an ELF shared object for this machine and takes its build
 * ID. readModuleImage works from the outside in: the kind of file, the ELF header, the table of
 * program headers, then the segments, comparing offsets with the file's size before reading there.
 * The first check that fails ends it with a fault and an empty build ID.
 */
#include "cli/module_image.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// This object's own ELF header, which the linker places at the start of the
// first loaded segment: the module must be for the same machine.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace foliara::cli {
namespace {

// A build ID note is 36 bytes; notes of a few kilobytes are already unusual.
constexpr std::size_t kLongestNotes = 1 << 16;

// Owns the descriptor and closes it; a copy would close the same number twice. A failed open
// leaves fd() negative, which the caller must test before reading.
class ReadOnlyFile {
public:
    // O_NONBLOCK: opening a pipe of that name must not wait for a writer.
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return fd_; }

    // Reads up to size bytes at offset into bytes; how many it read.
    std::size_t readAtMost(std::uint64_t offset, void* bytes, std::size_t size) const {
        auto* at = static_cast<char*>(bytes);
        std::size_t done = 0;
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped. The
        // end of the file and a read error both end it, and the count does not tell them apart.
        while (done < size) {
            ssize_t got = pread(fd_, at + done, size - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }
    bool read(std::uint64_t offset, void* bytes, std::size_t size) const {
        return readAtMost(offset, bytes, size) == size;
    }

private:
    int fd_;
};

// Whether bytes [offset, offset + size) lie in the file, without overflowing.
bool withinFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    // The first test keeps the subtraction from wrapping, where offset + size could wrap to a
    // small number. In a file of 100 bytes, offset 90 leaves 10, so a size of 20 is refused.
    return offset <= fileSize && size <= fileSize - offset;
}

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    constexpr const char* kDigits = "0123456789abcdef";
    std::string hex;
    for (std::size_t k = 0; k < size; ++k) {
        // The high half comes first: 0xa7 becomes "a7".
        hex += kDigits[bytes[k] >> 4];
        hex += kDigits[bytes[k] & 15];
    }
    return hex;
}

// The descriptor of the GNU build ID note among a PT_NOTE segment's notes.
std::string buildIdIn(const std::vector<unsigned char>& notes, std::uint64_t alignment) {
    // Any alignment but 8 counts as 4, so a size of 5 is padded to 8.
    const std::size_t align = alignment == 8 ? 8 : 4;
    auto padded = [align](std::size_t size) { return (size + align - 1) / align * align; };
    std::size_t at = 0;
    while (notes.size() - at >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) note;
        std::memcpy(&note, notes.data() + at, sizeof note);
        std::size_t name = at + sizeof note;
        if (note.n_namesz > notes.size() - name) break;
        std::size_t descriptor = name + padded(note.n_namesz);
        // The name's padding can itself reach past the end, so descriptor is compared with the
        // size before it is subtracted from it.
        if (descriptor > notes.size() || note.n_descsz > notes.size() - descriptor) break;
        // Both n_namesz and sizeof count the name's closing null, 4 bytes for "GNU". The name then
        // starts at 12 in the note and the descriptor at 16, so an ID of 20 bytes ends at 36.
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == sizeof ELF_NOTE_GNU &&
            std::memcmp(notes.data() + name, ELF_NOTE_GNU, sizeof ELF_NOTE_GNU) == 0)
            return hexOf(notes.data() + descriptor, note.n_descsz);
        at = descriptor + padded(note.n_descsz);
    }
    return {};
}

std::string truncatedFault(std::uint64_t size, std::uint64_t needed) {
    return "truncated: " + std::to_string(size) + " bytes, where its headers and loaded segments need " +
           std::to_string(needed);
}

std::string headerFault(const ElfW(Ehdr)& header) {
    // The class comes first because the layout of the fields after e_ident depends on it.
    if (header.e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA] ||
        header.e_machine != __ehdr_start.e_machine)
        return "not a module for this machine";
    if (header.e_type != ET_DYN) return "not a module (not a shared object)";
    // PN_XNUM means that the real count is kept in a section header, which is not read here. The
    // entry size must match because the table is read straight into an array of Phdr.
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return "not a module (no program headers)";
    return {};
}

}  // namespace

ModuleImage readModuleImage(const std::filesystem::path& path) {
    ReadOnlyFile file(path);
    if (file.fd() < 0) return {{}, std::strerror(errno)};
    struct stat st;
    if (fstat(file.fd(), &st) != 0) return {{}, std::strerror(errno)};
    if (!S_ISREG(st.st_mode)) return {{}, "not a module (not a regular file)"};
    const auto size = static_cast<std::uint64_t>(st.st_size);

    ElfW(Ehdr) header{};
    // A short read is allowed here to tell two faults apart: a file without the magic bytes is no
    // ELF file, one that has them but ends within the header is truncated.
    std::size_t got = file.readAtMost(0, &header, sizeof header);
    if (got < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return {{}, "not a module (no ELF header)"};
    if (got < sizeof header) return {{}, truncatedFault(size, sizeof header)};
    if (std::string fault = headerFault(header); !fault.empty()) return {{}, fault};
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    const std::size_t tableSize = segments.size() * sizeof(ElfW(Phdr));
    if (!withinFile(header.e_phoff, tableSize, size) || !file.read(header.e_phoff, segments.data(), tableSize))
        return {{}, truncatedFault(size, header.e_phoff + tableSize)};

    ModuleImage image;
    for (const ElfW(Phdr)& segment : segments) {
        // p_filesz is what the segment takes up in the file; p_memsz may be larger, for memory
        // that is filled with zeros on loading.
        if ((segment.p_type == PT_LOAD || segment.p_type == PT_NOTE) &&
            !withinFile(segment.p_offset, segment.p_filesz, size))
            return {{}, truncatedFault(size, segment.p_offset + segment.p_filesz)};
        // The first build ID found is kept, but later segments still go through the bounds check
        // above. The size limit comes before the allocation below; notes over it are passed over,
        // not refused.
        if (segment.p_type != PT_NOTE || !image.buildId.empty() || segment.p_filesz > kLongestNotes)
            continue;
        std::vector<unsigned char> notes(segment.p_filesz);
        if (!file.read(segment.p_offset, notes.data(), notes.size()))
            return {{}, truncatedFault(size, segment.p_offset + segment.p_filesz)};
        image.buildId = buildIdIn(notes, segment.p_align);
    }
    // A module without a build ID is no fault here: loadModuleEntry refuses it when it compares
    // the IDs.
    return image;
}

}  // namespace foliara::cli
