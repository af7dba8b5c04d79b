#pragma once
// data/netcdf/: the netCDF tables, the only code on netCDF, HDF5 and zlib:
// this streaming table, the columns of a table with texts (netcdf_columns.h)
// and the thread that owns HDF5 (hdf5_thread.h). The rest of the tree
// reaches them through makeNetcdfWriter (data/table_writer.h).
//
// A table of numbers as a netCDF-4 file that describes itself, such as the
// lookup table of simulated leaves: the row dimension (leaf; unlimited, so
// that the table is written a block of rows at a time in bounded memory)
// and the spectral axis (wavelength: 421, a coordinate variable in nm); each
// quantity (infinite_reflectance, reflectance, transmittance) over (row,
// axis), compressed; each column (the nine parameters) over the rows, with
// its units and long_name; global attributes after the CF conventions.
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
#include <string>
#include <thread>
#include <vector>

#include "data/output_file.h"
#include "data/table_writer.h"

namespace foliara {

class NetcdfTable : public TableWriter {
public:
    // Chunks are compressed on `threads` threads (0: all cores).
    explicit NetcdfTable(int threads = 0);
    NetcdfTable(const NetcdfTable&) = delete;
    NetcdfTable& operator=(const NetcdfTable&) = delete;
    ~NetcdfTable() override;  // an uncommitted table is removed, the target untouched

    // Every column of the shape must be a Number; see streamsInto.
    bool open(const std::string& path, const TableShape& shape,
              const TableMetadata& metadata) override;
    bool append(const TableChunk& chunk) override;
    bool commit() override;
    void abandon() override;
    std::string error() const override { return error_; }

    // True when every column of the shape is a number, which this table
    // streams; a table with texts is written whole (data/netcdf/netcdf_columns.h).
    static bool streams(const TableShape& shape);

private:
    struct Chunk;
    using Batch = std::vector<std::unique_ptr<Chunk>>;
    bool check(int status);
    bool fail(const std::string& reason);
    bool layOut(const TableShape& shape, const TableMetadata& metadata);
    std::size_t rowBytes(std::size_t variable) const;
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
    std::size_t quantities_ = 0;  // variables [0, quantities_) are spectra, the rest columns
    std::size_t variables_ = 0;
    std::size_t samples_ = 0;  // the axis's positions
    std::size_t spectrumValueSize_ = sizeof(double);
    Batch chunks_;  // filled by append; the last one filling up

    // Used by the writing thread alone while it runs.
    std::int64_t file_ = -1;              // the HDF5 file, once netCDF has laid it out
    std::vector<std::int64_t> datasets_;  // the quantities, then the columns
    std::int64_t rowScale_ = -1;          // the row dimension's own dataset
    std::size_t rows_ = 0;                // rows written so far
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
