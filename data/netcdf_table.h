#pragma once
// A lookup table of simulated leaves as a netCDF-4 file that describes
// itself: the dimension leaf (unlimited, so that the table is written a
// block of leaves at a time in bounded memory) and wavelength (421, a
// coordinate variable in nm); the variables infinite_reflectance,
// reflectance and transmittance over (leaf, wavelength), compressed; each of
// the nine parameters over leaf with the units and long_name of the
// parameter table; global attributes after the CF conventions.
//
// netCDF defines the file; the chunks of the variables are then compressed
// on all cores and written as they are stored (HDF5's direct chunk write),
// because the library's own compression, one chunk at a time on one thread,
// would take several times as long as computing the leaves.
//
// Like OutputFile, it writes a temporary file beside the target and renames
// it over the target only once everything is written and closed: a failed
// or abandoned table leaves the previous file as it was. A symbolic link is
// followed to the file it names; a target that is not a regular file (a
// device, a pipe) or that is read-only is refused, never replaced.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/output_file.h"
#include "model/leaf_parameters.h"

namespace foliara {

// A global attribute: name and text.
using TableAttribute = std::pair<std::string, std::string>;

// The type of the spectra's variables: doubles, or floats (each value
// rounded to the nearest, half the size). The parameters stay doubles.
enum class TableValues { Double, Float };

class NetcdfTable {
public:
    NetcdfTable();
    NetcdfTable(const NetcdfTable&) = delete;
    NetcdfTable& operator=(const NetcdfTable&) = delete;
    ~NetcdfTable();  // an uncommitted table is removed, the target untouched

    // Creates the file's layout with `attributes` added to the global ones;
    // false when the file cannot be created (error() says why). Chunks are
    // compressed on `threads` threads (0: all cores).
    bool open(const std::string& path, const std::vector<TableAttribute>& attributes,
              int threads = 0, TableValues values = TableValues::Double);
    // Appends leaves with their results: leaves.size() * kBatchValuesPerLeaf
    // values in the batch engine's order, doubles or floats as the table
    // was opened for. False on a write error.
    bool append(std::span<const LeafParameters> leaves, const double* results);
    bool append(std::span<const LeafParameters> leaves, const float* results);
    // Closes the file and puts it in place; false on any error, the target
    // then left as it was.
    bool commit();

    // The reason for the last failure.
    const std::string& error() const { return error_; }

private:
    struct Chunk;
    using Batch = std::vector<std::unique_ptr<Chunk>>;
    bool check(int status);
    bool fail(const std::string& reason);
    void abandon();
    bool appendBytes(std::span<const LeafParameters> leaves, const unsigned char* results);
    std::unique_ptr<Chunk> nextChunk();
    void submit(Batch batch);
    void writeInBackground();
    std::string writeBatch(const Batch& batch);  // "" or the reason it failed
    void startWriteback();
    bool failed();
    void stopWriter();

    std::string target_;
    TemporaryFile temporary_;
    int threads_ = 0;
    std::size_t spectrumValueSize_ = sizeof(double);
    Batch chunks_;  // filled by append; the last one filling up

    // Used by the writing thread alone while it runs.
    std::int64_t file_ = -1;              // the HDF5 file, once netCDF has laid it out
    std::vector<std::int64_t> datasets_;  // the three quantities, then the nine parameters
    std::int64_t leafScale_ = -1;         // the dimension leaf's own dataset
    std::size_t leaves_ = 0;              // leaves written so far
    long sentUpTo_ = 0;                   // the file's bytes the disk was asked to write

    // Shared with the writing thread.
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Batch> pending_;
    Batch spare_;  // written, to be filled again
    bool stopping_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace foliara
