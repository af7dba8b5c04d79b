#pragma once
// What `foliara-cli batch` writes: one CSV row per leaf (its nine parameters,
// then Rinf, R and T at the 421 wavelengths), a .npy array of shape
// (leaves, 3, 421), float64 or float32, or a netCDF-4 lookup table
// (data/netcdf_table.h). CSV and .npy are written chunk by chunk into an
// OutputFile, netCDF into its own file.

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "data/netcdf_table.h"
#include "model/leaf_parameters.h"
#include "data/output_file.h"

namespace foliara::cli {

enum class BatchFormat { Csv, Npy, Nc };
enum class BatchDtype { Float64, Float32 };

// A chunk's results from the batch engine, leaves * kBatchValuesPerLeaf of
// them: as doubles, or for float32 as floats.
struct BatchResults {
    const double* doubles = nullptr;
    const float* floats = nullptr;
};

class BatchOutput {
public:
    virtual ~BatchOutput() = default;
    // False on a write error.
    virtual bool begin() = 0;
    // True when every leaf is first formatted as text by formatLeaf, which
    // may run on several threads at once, each leaf on one.
    virtual bool formatsText() const { return false; }
    // The leaf's text (replacing what `text` held; its capacity is kept).
    virtual void formatLeaf(const LeafParameters&, const double* /*values*/,
                            std::string& /*text*/) const {}
    // A chunk: its leaves, their results and, when formatsText(), their texts.
    virtual bool write(std::span<const LeafParameters> leaves, const BatchResults& results,
                       std::span<const std::string> texts) = 0;
    // All leaves written; `total` of them.
    virtual bool finish(std::size_t total) = 0;
    // Why the last call failed, for the message ("" when the file says nothing more).
    virtual std::string failure() const { return {}; }
};

// For the .npy format the leaf count goes into the header: when the file
// cannot be rewritten (standard output, a device) it must be known at the
// start, as knownTotal; otherwise the header is patched at the end.
// CSV takes doubles only; float32 outputs take floats.
std::unique_ptr<BatchOutput> makeBatchOutput(BatchFormat format, BatchDtype dtype,
                                             OutputFile& file, std::size_t knownTotal);

// The netCDF table at path, with these global attributes, its spectra of
// dtype; begin() creates it.
std::unique_ptr<BatchOutput> makeNetcdfOutput(const std::string& path,
                                              std::vector<TableAttribute> attributes,
                                              int threads, BatchDtype dtype);

// "Rinf_400", "R_400", "T_400", ...: the CSV header after the nine field names.
std::string csvHeader();

// The .npy header (magic, version, length and the padded dictionary) for an
// array of `leaves` spectra; always the same length, whatever the count.
std::string npyHeader(std::size_t leaves, BatchDtype dtype = BatchDtype::Float64);

}  // namespace foliara::cli
