#include "data/netcdf/netcdf_table.h"

#include <fcntl.h>
#include <hdf5.h>
#include <netcdf.h>
#include <omp.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/netcdf/hdf5_thread.h"
#include "data/replacement_file.h"
#include "data/table_provenance.h"
#include "model/thread_team.h"

namespace foliara {
namespace {

// Leaves per chunk: 128 spectra of 421 doubles, 0.4 MB, compress quickly,
// and a reader of a few leaves decompresses little more than it asked for.
constexpr std::size_t kLeafChunk = 128;
// Chunks handed to the writing thread at a time, compressed together: enough
// to keep every core busy, while the leaves after them are computed.
constexpr std::size_t kChunksPerBatch = 16;
// The level netCDF records for the deflate filter; the chunks are compressed
// here, with run-length matches only: after the byte shuffle the repeats lie
// in runs of exponent bytes, and this finds them twice as fast as level 1
// for a few per cent less gain. Any deflate stream reads back the same.
constexpr int kDeflateLevel = 1;

int putText(int file, int variable, const char* name, const std::string& text) {
    return nc_put_att_text(file, variable, name, text.size(), text.c_str());
}

// The variables' names: the quantities', then the columns'.
std::vector<std::string> variableNames(const TableShape& shape) {
    std::vector<std::string> names;
    for (const SpectralQuantity& quantity : shape.quantities) names.push_back(quantity.name);
    for (const TableColumn& column : shape.columns) names.push_back(column.name);
    return names;
}

// The bytes of sizeof(Word) values, one value a row, transposed: row j then
// holds byte j of each, in their order. Swaps the off-diagonal halves, then
// quarters, and so on down to single bytes, as the recursive transpose of a
// square matrix does.
template <typename Word>
void transposeBytes(Word (&rows)[sizeof(Word)]) {
    constexpr std::size_t n = sizeof(Word);
    for (unsigned shift = 4 * n; shift >= 8; shift /= 2) {
        Word low = 0;  // the low `shift` bits of every 2 * shift
        for (unsigned at = 0; at < 8 * n; at += 2 * shift) low |= ((Word{1} << shift) - 1) << at;
        std::size_t apart = shift / 8;
        for (std::size_t a = 0; a < n; ++a) {
            if (a & apart) continue;
            Word x = rows[a], y = rows[a + apart];
            rows[a] = (x & low) | ((y << shift) & ~low);
            rows[a + apart] = ((x >> shift) & low) | (y & ~low);
        }
    }
}

// HDF5's shuffle filter on n values of `size` bytes: byte j of value i goes
// to position j * n + i. As many values at a time in registers as they have
// bytes, rather than a byte at a time.
template <typename Word>
void shuffleWords(const unsigned char* bytes, std::size_t n, unsigned char* out) {
    constexpr std::size_t size = sizeof(Word);
    std::size_t i = 0;
    for (; i + size <= n; i += size) {
        Word rows[size];
        std::memcpy(rows, bytes + i * size, sizeof rows);
        transposeBytes(rows);
        for (std::size_t j = 0; j < size; ++j) std::memcpy(out + j * n + i, &rows[j], size);
    }
    for (; i < n; ++i)
        for (std::size_t j = 0; j < size; ++j) out[j * n + i] = bytes[i * size + j];
}

void shuffleBytes(const unsigned char* bytes, std::size_t n, std::size_t size, unsigned char* out) {
    if (size == sizeof(std::uint64_t))
        shuffleWords<std::uint64_t>(bytes, n, out);
    else
        shuffleWords<std::uint32_t>(bytes, n, out);
}

// Byte planes (after the shuffle) at the end of a chunk of computed spectra
// that deflate can shrink: the high two, the sign, the exponent and the
// leading bits of the mantissa (of a double they halve and vanish, of a
// float they keep 90 % and 3 %). The other planes hold the bits of the
// mantissa that the computation leaves all but random: deflate kept them at
// 100.0 % of their size, at some 85 % of its time. They go into the stream as
// stored blocks. The parameters, often round numbers read from a table, are
// compressed whole.
constexpr std::size_t kCompressedPlanes = 2;

// A stored deflate block holds at most this many bytes.
constexpr std::size_t kStoredBlock = 65535;

// Deflate blocks of `length` bytes stored as they are, at out; returns the end.
unsigned char* storedBlocks(const unsigned char* data, std::size_t length, unsigned char* out) {
    for (std::size_t at = 0; at < length; at += kStoredBlock) {
        std::size_t size = std::min(kStoredBlock, length - at);
        *out++ = 0;  // not the last block, stored; its header bits padded to the byte
        for (std::size_t word : {size, ~size}) {
            *out++ = static_cast<unsigned char>(word & 0xff);
            *out++ = static_cast<unsigned char>((word >> 8) & 0xff);
        }
        std::memcpy(out, data + at, size);
        out += size;
    }
    return out;
}

// The deflate filter's stream of the shuffled chunk in zlib's format: its
// two-byte header, its first `storedPlanes` byte planes as stored blocks
// (written here, a copy, where zlib's own stored level is several times
// slower), the rest compressed by zlib, then the Adler-32 of the whole.
// Empty on failure.
std::vector<unsigned char> compressChunk(const std::vector<unsigned char>& values,
                                         std::size_t valueSize, std::size_t storedPlanes) {
    // Each compressing thread's own, kept from chunk to chunk: allocating
    // and clearing them anew cost as much as the shuffle.
    thread_local std::vector<unsigned char> shuffled, out;
    std::size_t size = values.size();
    std::size_t stored = storedPlanes * (size / valueSize);
    shuffled.resize(size);
    shuffleBytes(values.data(), size / valueSize, valueSize, shuffled.data());
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return {};
    std::size_t storedSize = stored + 5 * ((stored + kStoredBlock - 1) / kStoredBlock);
    out.resize(2 + storedSize + deflateBound(&stream, static_cast<uLong>(size - stored)) + 4);
    unsigned char* end = out.data();
    *end++ = 0x78;  // deflate, 32 KB window
    *end++ = 0x01;  // the fastest level; 0x7801 is a multiple of 31, as the header's check asks
    end = storedBlocks(shuffled.data(), stored, end);
    stream.next_in = shuffled.data() + stored;
    stream.avail_in = static_cast<uInt>(size - stored);
    stream.next_out = end;
    stream.avail_out = static_cast<uInt>(out.data() + out.size() - 4 - end);
    bool ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    end = stream.next_out;
    deflateEnd(&stream);
    if (!ok) return {};
    uLong check = adler32_z(adler32_z(0, nullptr, 0), shuffled.data(), size);
    for (int shift : {24, 16, 8, 0}) *end++ = static_cast<unsigned char>((check >> shift) & 0xff);
    // What waits to be written holds no unused bound.
    return std::vector<unsigned char>(out.data(), end);
}

}  // namespace

// The values of up to kLeafChunk rows for each variable, as bytes in the
// chunk's layout; a partial last chunk is padded with zeros, as HDF5 stores it.
struct NetcdfTable::Chunk {
    std::vector<std::vector<unsigned char>> values;
    std::size_t rows = 0;
    explicit Chunk(const NetcdfTable& table) : values(table.variables_) {
        for (std::size_t v = 0; v < values.size(); ++v)
            values[v].assign(kLeafChunk * table.rowBytes(v), 0);
    }
    // Zeros after the last row, where a chunk used before holds old ones.
    void padRows(const NetcdfTable& table) {
        for (std::size_t v = 0; v < values.size(); ++v)
            std::fill(values[v].begin() + static_cast<std::ptrdiff_t>(rows * table.rowBytes(v)),
                      values[v].end(), 0);
    }
};

NetcdfTable::NetcdfTable(int threads) : threads_(threads) {
    prepareHdf5ForThisThread();
}

NetcdfTable::~NetcdfTable() { abandon(); }

bool NetcdfTable::streams(const TableShape& shape) {
    return std::all_of(shape.columns.begin(), shape.columns.end(),
                       [](const TableColumn& column) { return column.kind == ColumnKind::Number; });
}

// A row's bytes in a variable: a spectrum of floats or doubles, or one column's value.
std::size_t NetcdfTable::rowBytes(std::size_t variable) const {
    return variable < quantities_ ? samples_ * spectrumValueSize_ : sizeof(double);
}

bool NetcdfTable::check(int status) {
    if (status == NC_NOERR) return true;
    error_ = nc_strerror(status);
    return false;
}

bool NetcdfTable::fail(const std::string& reason) {
    error_ = reason;
    abandon();
    return false;
}

void NetcdfTable::abandon() {
    stopWriter();
    for (hid_t dataset : datasets_) H5Dclose(dataset);
    datasets_.clear();
    if (rowScale_ >= 0) H5Dclose(rowScale_);
    rowScale_ = -1;
    if (file_ >= 0) H5Fclose(file_);
    file_ = -1;
    temporary_.drop();
    chunks_.clear();
}

// The file's dimensions, variables and attributes, through netCDF.
bool NetcdfTable::layOut(const TableShape& shape, const TableMetadata& metadata) {
    int nc = -1, rowDim = -1, axisDim = -1, axis = -1;
    auto failed = [&] {
        if (nc >= 0) nc_close(nc);
        return false;
    };
    const SpectralAxis& spectral = shape.axis;
    if (!check(nc_create(temporary_.path().c_str(), NC_NETCDF4 | NC_CLOBBER, &nc)) ||
        !check(nc_def_dim(nc, shape.rowDimension.c_str(), NC_UNLIMITED, &rowDim)))
        return failed();
    std::vector<int> axisVariables;  // spectral.variables', then the labels'
    if (quantities_ > 0) {
        const std::string& coordinate =
            spectral.coordinateName.empty() ? spectral.dimension : spectral.coordinateName;
        if (!check(nc_def_dim(nc, spectral.dimension.c_str(), samples_, &axisDim)) ||
            !check(nc_def_var(nc, coordinate.c_str(),
                              spectral.integerCoordinates ? NC_INT : NC_DOUBLE, 1, &axisDim, &axis)) ||
            !check(putText(nc, axis, "units", spectral.unit)) ||
            !check(putText(nc, axis, "long_name", spectral.longName)) ||
            (!spectral.standardName.empty() &&
             !check(putText(nc, axis, "standard_name", spectral.standardName))))
            return failed();
        for (const SpectralAxis::Variable& variable : spectral.variables) {
            int id = -1;
            if (!check(nc_def_var(nc, variable.name.c_str(), NC_DOUBLE, 1, &axisDim, &id)) ||
                !check(putText(nc, id, "units", variable.unit)) ||
                !check(putText(nc, id, "long_name", variable.longName)))
                return failed();
            axisVariables.push_back(id);
        }
        if (!spectral.labelVariable.empty()) {
            int id = -1;
            if (!check(nc_def_var(nc, spectral.labelVariable.c_str(), NC_STRING, 1, &axisDim, &id)))
                return failed();
            axisVariables.push_back(id);
        }
    }
    const int spectrumDims[2] = {rowDim, axisDim};
    const std::vector<std::string> names = variableNames(shape);
    for (std::size_t v = 0; v < variables_; ++v) {
        bool spectrum = v < quantities_;
        const std::size_t chunk[2] = {kLeafChunk, samples_};
        int id = -1;
        nc_type type = spectrum && spectrumValueSize_ == sizeof(float) ? NC_FLOAT : NC_DOUBLE;
        std::string unit = spectrum ? "1" : shape.columns[v - quantities_].unit;
        std::string longName =
            spectrum ? shape.quantities[v].longName : shape.columns[v - quantities_].longName;
        if (!check(nc_def_var(nc, names[v].c_str(), type, spectrum ? 2 : 1, spectrumDims, &id)) ||
            !check(nc_def_var_chunking(nc, id, NC_CHUNKED, chunk)) ||
            !check(nc_def_var_deflate(nc, id, 1, 1, kDeflateLevel)) ||
            !check(putText(nc, id, "units", unit)) || !check(putText(nc, id, "long_name", longName)))
            return failed();
    }
    std::vector<TableAttribute> globals = {{"Conventions", kConventions}, {"title", metadata.title}};
    globals.insert(globals.end(), metadata.attributes.begin(), metadata.attributes.end());
    for (const auto& [attribute, text] : globals)
        if (!check(putText(nc, NC_GLOBAL, attribute.c_str(), text))) return failed();
    if (!check(nc_enddef(nc))) return failed();
    if (quantities_ > 0 &&
        !check(nc_put_var_double(nc, axis, spectral.coordinates.data())))  // converted to the type
        return failed();
    for (std::size_t v = 0; v < spectral.variables.size(); ++v)
        if (!check(nc_put_var_double(nc, axisVariables[v], spectral.variables[v].values.data())))
            return failed();
    if (quantities_ > 0 && !spectral.labelVariable.empty()) {
        std::vector<const char*> labels;
        for (const std::string& label : spectral.labels) labels.push_back(label.c_str());
        if (!check(nc_put_var_string(nc, axisVariables.back(), labels.data()))) return failed();
    }
    int closed = nc_close(nc);
    nc = -1;
    return check(closed);
}

bool NetcdfTable::open(const std::string& path, const TableShape& shape,
                       const TableMetadata& metadata) {
    abandon();
    if (!streams(shape)) return fail("a column that is no number");
    quantities_ = shape.quantities.size();
    variables_ = quantities_ + shape.columns.size();
    samples_ = shape.axis.size();
    spectrumValueSize_ = shape.values == SpectrumValues::Float ? sizeof(float) : sizeof(double);
    rows_ = 0;
    sentUpTo_ = 0;
    if (std::string reason = prepareReplacement(path, target_, temporary_); !reason.empty())
        return fail(reason);
    if (!layOut(shape, metadata)) return fail(error_);

    // The layout is netCDF's; the chunks go straight into its datasets.
    file_ = H5Fopen(temporary_.path().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    if (file_ < 0) return fail("cannot reopen the new file");
    for (const std::string& variable : variableNames(shape)) {
        datasets_.push_back(H5Dopen2(file_, variable.c_str(), H5P_DEFAULT));
        if (datasets_.back() < 0) return fail("no variable " + variable + " in the new file");
    }
    // netCDF's dimension without a variable
    rowScale_ = H5Dopen2(file_, shape.rowDimension.c_str(), H5P_DEFAULT);
    chunks_.push_back(nextChunk());
    failed_ = stopping_ = false;
    pending_.reset();
    writer_ = std::thread([this] { writeInBackground(); });
    return true;
}

bool NetcdfTable::append(const TableChunk& rows) {
    if (file_ < 0) return false;
    const std::size_t spectrumBytes = samples_ * spectrumValueSize_;
    const std::size_t columns = variables_ - quantities_;
    const auto* spectra = spectrumValueSize_ == sizeof(float)
                              ? reinterpret_cast<const unsigned char*>(rows.floats)
                              : reinterpret_cast<const unsigned char*>(rows.doubles);
    for (std::size_t k = 0; k < rows.rows; ++k) {
        Chunk& chunk = *chunks_.back();
        std::size_t row = chunk.rows++;
        for (std::size_t q = 0; q < quantities_; ++q)
            std::memcpy(chunk.values[q].data() + row * spectrumBytes,
                        spectra + (k * quantities_ + q) * spectrumBytes, spectrumBytes);
        for (std::size_t c = 0; c < columns; ++c)
            std::memcpy(chunk.values[quantities_ + c].data() + row * sizeof(double),
                        rows.values + k * columns + c, sizeof(double));
        if (chunk.rows == kLeafChunk) chunks_.push_back(nextChunk());
    }
    if (chunks_.size() > kChunksPerBatch) {
        std::unique_ptr<Chunk> filling = std::move(chunks_.back());
        chunks_.pop_back();
        submit(std::move(chunks_));
        chunks_.clear();
        chunks_.push_back(std::move(filling));
    }
    std::lock_guard lock(mutex_);
    return !failed_;
}

void NetcdfTable::submit(std::vector<std::unique_ptr<Chunk>> batch) {
    std::unique_lock lock(mutex_);
    // One batch waits while the other is written: memory stays bounded when
    // the disk is slower than the leaves come.
    changed_.wait(lock, [&] { return !pending_; });
    pending_ = std::move(batch);
    changed_.notify_all();
}

void NetcdfTable::writeInBackground() {
    prepareHdf5ForThisThread();  // this thread's own HDF5 calls
    for (;;) {
        std::vector<std::unique_ptr<Chunk>> batch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return pending_ || stopping_; });
            if (!pending_) return;
            batch = std::move(*pending_);
            pending_.reset();
            changed_.notify_all();
        }
        std::string reason = failed() ? std::string() : writeBatch(batch);
        std::lock_guard lock(mutex_);
        if (!reason.empty() && !failed_) {
            failed_ = true;
            error_ = reason;
        }
        for (std::unique_ptr<Chunk>& chunk : batch) spare_.push_back(std::move(chunk));
    }
}

bool NetcdfTable::failed() {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::string NetcdfTable::writeBatch(const std::vector<std::unique_ptr<Chunk>>& batch) {
    std::size_t total = rows_;
    for (const std::unique_ptr<Chunk>& chunk : batch) total += chunk->rows;
    const hsize_t extent[2] = {total, samples_};
    for (hid_t dataset : datasets_)
        if (H5Dset_extent(dataset, extent) < 0) return "cannot extend the file";
    if (rowScale_ >= 0 && H5Dset_extent(rowScale_, extent) < 0) return "cannot extend the file";

    // Every chunk of every variable is a job, compressed on all cores; each
    // is written, in order, as soon as it is compressed, so that the disk is
    // written while the rest are compressed, and is then let go.
    const std::size_t jobs = batch.size() * variables_;
    std::vector<std::vector<unsigned char>> compressed(jobs);
    auto ready = std::make_unique<std::atomic<bool>[]>(jobs);
    std::atomic<std::size_t> nextJob{0};
    auto compressNext = [&] {  // false once every job is taken
        std::size_t job = nextJob.fetch_add(1);
        if (job >= jobs) return false;
        std::size_t variable = job % variables_;
        bool spectrum = variable < quantities_;
        std::size_t valueSize = spectrum ? spectrumValueSize_ : sizeof(double);
        compressed[job] = compressChunk(batch[job / variables_]->values[variable], valueSize,
                                        spectrum ? valueSize - kCompressedPlanes : 0);
        ready[job].store(true, std::memory_order_release);
        ready[job].notify_one();
        return true;
    };
    int team = 1;
    try {
        team = startableTeam(threads_, jobs);
    } catch (const ThreadStartError& e) {
        return e.what();  // on the writer thread: reported as the table's failure
    }
    std::string failure;
#pragma omp parallel num_threads(team)
    if (omp_get_thread_num() == 0) {
        // The one thread that calls HDF5; it compresses while the next
        // chunk to write is not ready.
        for (std::size_t job = 0; job < jobs; ++job) {
            while (!ready[job].load(std::memory_order_acquire))
                if (!compressNext()) ready[job].wait(false, std::memory_order_acquire);
            const std::vector<unsigned char>& data = compressed[job];
            const hsize_t offset[2] = {rows_ + job / variables_ * kLeafChunk, 0};
            if (!failure.empty()) continue;
            if (data.empty())
                failure = "cannot compress the results";
            else if (H5Dwrite_chunk(datasets_[job % variables_], H5P_DEFAULT, 0, offset,
                                    data.size(), data.data()) < 0)
                failure = "cannot write the file (is the disk full?)";
            compressed[job] = {};
        }
    } else {
        while (compressNext()) {
        }
    }
    if (!failure.empty()) return failure;
    rows_ = total;
    startWriteback();
    return {};
}

// As OutputFile does for a large file: the disk is asked to write each batch
// while the next ones are computed, rather than all of them in commit's fsync.
void NetcdfTable::startWriteback() {
    void* handle = nullptr;
    struct stat st;
    if (H5Fget_vfd_handle(file_, H5P_DEFAULT, &handle) < 0 || !handle) return;
    int descriptor = *static_cast<int*>(handle);  // the POSIX driver's descriptor
    if (fstat(descriptor, &st) != 0 || st.st_size <= sentUpTo_) return;
    sync_file_range(descriptor, sentUpTo_, st.st_size - sentUpTo_, SYNC_FILE_RANGE_WRITE);
    sentUpTo_ = st.st_size;
}

std::unique_ptr<NetcdfTable::Chunk> NetcdfTable::nextChunk() {
    std::unique_ptr<Chunk> chunk;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!chunk) return std::make_unique<Chunk>(*this);
    chunk->rows = 0;  // its rows are overwritten, and padded in commit if the last
    return chunk;
}

void NetcdfTable::stopWriter() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

bool NetcdfTable::commit() {
    if (file_ < 0) return false;
    if (chunks_.back()->rows == 0) chunks_.pop_back();
    if (!chunks_.empty()) chunks_.back()->padRows(*this);
    if (!chunks_.empty()) submit(std::move(chunks_));
    chunks_.clear();
    stopWriter();
    if (failed_) return fail(error_);
    for (hid_t dataset : datasets_) H5Dclose(dataset);
    datasets_.clear();
    if (rowScale_ >= 0) H5Dclose(rowScale_);
    rowScale_ = -1;
    herr_t closed = H5Fclose(file_);
    file_ = -1;
    if (closed < 0) return fail("cannot write the file (is the disk full?)");
    if (!temporary_.moveTo(target_)) return fail("cannot put the file in place");
    return true;
}

}  // namespace foliara
