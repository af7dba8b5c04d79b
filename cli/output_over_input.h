#pragma once
// A command whose output names one of its inputs would replace what it reads
// (through a link, ./, an absolute path, /dev/fd/N or another hard link of
// the same file): refused before anything is read or written.

#include <string>
#include <vector>

#include "cli/run_options.h"

namespace foliara::cli {

// A file a command reads or writes, with the option that named it.
struct CommandFile {
    std::string option;  // "-o", "--json", "--coefficients cf"
    std::string path;
};

// The coefficient files a run reads, each with the option that chose it.
std::vector<CommandFile> coefficientInputs(const RunOptions& options);

// Throws UsageError ("-i X and -o Y are the same file") when an output is an
// input, or when two outputs name the same file. Standard output ("-") and
// outputs that are not regular files (a pipe, a device) replace nothing.
void refuseOutputsOverInputs(const std::vector<CommandFile>& inputs,
                             const std::vector<CommandFile>& outputs);

}  // namespace foliara::cli
