#pragma once
// batch --canopy: a table of canopies (leaf and canopy parameters per row)
// through the batch engine into one file.

#include <optional>
#include <string>

#include "cli/option_words.h"
#include "cli/run_options.h"
#include "settings/option_record.h"

namespace foliara::cli {

// --leaf-angles, --hot-spot-rule and --soil, each help text after `prefix`
// ("With --canopy: " where the command computes leaves otherwise).
void addCanopyChoiceOptions(CLI::App& command, OptionRecorder& choice, const std::string& prefix = "");

struct CanopyBatchRequest {
    const RunOptions& options;  // resolved
    OptionRecord choices;       // --leaf-angles, --hot-spot-rule, --soil
    std::string input, output, format, dtype, bands;
    std::optional<std::size_t> rows;  // counted ahead, for a .npy written to a stream
    int threads = 0;
};

// Every canopy of the input into the output: the leaf's parameters, then the
// canopy's, fCover and absorbedPar as columns; rsot, rdot, rsdt, rddt and
// rtoc over the wavelengths (or bands). Throws UsageError, FileError or the
// table's LeafTableError.
void runCanopyBatch(const CanopyBatchRequest& request);

}  // namespace foliara::cli
