/*
 * Compares files by what they are on disk instead of by how they are spelled. Existing files match
 * on device and inode, new ones on the path they would get. The refusal walks the outputs in
 * order, checking each against the inputs and then against the outputs already accepted, and
 * throws at the first match.
 */
#include "cli/output_over_input.h"

#include <sys/stat.h>

#include <filesystem>

#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

// What a name stands for: an existing file's device and inode, or for a
// new one the path it would be made at.
struct FileIdentity {
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    bool operator==(const FileIdentity& other) const {
        if (exists != other.exists) return false;
        // A file that exists never equals one that does not, so device and inode are compared only
        // when stat() filled them in on both sides.
        return exists ? device == other.device && inode == other.inode : path == other.path;
    }
};

FileIdentity identityOf(const std::string& path) {
    FileIdentity identity;
    struct stat st;
    // stat() follows symbolic links, so a link and its target give the same device and inode, as
    // do two hard links.
    if (stat(path.c_str(), &st) == 0) {
        identity.exists = true;
        identity.regular = S_ISREG(st.st_mode);
        identity.device = st.st_dev;
        identity.inode = st.st_ino;
        return identity;
    }
    std::error_code ignored;
    // Normalizes a path that may not exist yet: with out/ present, out/../leaf.png and leaf.png
    // become the same string.
    identity.path = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored).string();
    identity.regular = true;  // a new file
    return identity;
}

std::string named(const CommandFile& file) { return file.option + " " + terminalText(file.path); }

}  // namespace

// Reads the paths that resolve() fills in, so it must run after it. A spectrum without a path adds
// nothing.
std::vector<CommandFile> coefficientInputs(const RunOptions& options) {
    std::vector<CommandFile> inputs;
    for (const SpectrumInfo& info : kSpectrumTable) {
        const std::string& path = options.spectra.files.*info.path;
        if (!path.empty())
            inputs.push_back({givenFile(options, info) ? "--" + std::string(info.name) : "--coefficients", path});
    }
    return inputs;
}

void refuseOutputsOverInputs(const std::vector<CommandFile>& inputs,
                             const std::vector<CommandFile>& outputs) {
    std::vector<std::pair<const CommandFile*, FileIdentity>> written;
    for (const CommandFile& output : outputs) {
        if (output.path.empty() || output.path == "-") continue;
        FileIdentity identity = identityOf(output.path);
        // /dev/null, for instance, may be named by two outputs at once.
        if (!identity.regular) continue;
        for (const CommandFile& input : inputs)
            if (!input.path.empty() && input.path != "-" && identityOf(input.path) == identity)
                throw UsageError{named(input) + " and " + named(output) + " are the same file"};
        for (const auto& [earlier, earlierIdentity] : written)
            if (earlierIdentity == identity)
                throw UsageError{named(*earlier) + " and " + named(output) + " are the same file"};
        // Keeps a pointer into outputs, valid because the caller's vector outlives this call.
        written.emplace_back(&output, identity);
    }
}

}  // namespace foliara::cli
