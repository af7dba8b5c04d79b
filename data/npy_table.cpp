// A table's spectra as a .npy array of shape (rows, quantities, axis), float64
// or float32; the columns stay out of it. The chunks are written from the
// buffers they were computed in. Computing them in place in a shared
// mapping of the file costs more: the kernel then adds the file's pages one
// at a time, all threads under the one lock of the file's page cache, where
// write() adds them many at a time.

#include <bit>

#include "data/output_file.h"
#include "data/table_writer.h"

namespace foliara {
namespace {

// Version 1.0; the dictionary is padded with spaces so that the whole header
// keeps one length for any count and the data starts aligned.
std::string npyHeader(std::size_t rows, const TableShape& shape) {
    constexpr std::size_t kHeaderSize = 128;
    constexpr std::size_t kPreambleSize = 10;  // magic, version, 2-byte length
    std::string dictionary = std::string("{'descr': '") +
                             (shape.values == SpectrumValues::Float ? "<f4" : "<f8") +
                             "', 'fortran_order': False, 'shape': (" + std::to_string(rows) +
                             ", " + std::to_string(shape.quantities.size()) + ", " +
                             std::to_string(shape.axis.size()) + "), }";
    dictionary.resize(kHeaderSize - kPreambleSize - 1, ' ');
    dictionary += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    header += '\x00';
    header += static_cast<char>(dictionary.size() & 0xff);
    header += static_cast<char>(dictionary.size() >> 8);
    return header + dictionary;
}

class NpyTable : public TableWriter {
public:
    // The row count goes into the header: where the file cannot be rewritten
    // (standard output, a device) the shape must know it at the start;
    // otherwise the header is patched at the end.
    bool open(const std::string& path, const TableShape& shape, const TableMetadata&) override {
        shape_ = shape;
        rows_ = 0;
        if (!file_.open(path)) return false;
        file_.write(npyHeader(shape_.rows.value_or(0), shape_));  // a failed write fails the commit
        return true;
    }

    bool append(const TableChunk& chunk) override {
        static_assert(std::endian::native == std::endian::little, "the header says '<'");
        bool floats = shape_.values == SpectrumValues::Float;
        auto data = floats ? reinterpret_cast<const char*>(chunk.floats)
                           : reinterpret_cast<const char*>(chunk.doubles);
        rows_ += chunk.rows;
        return file_.write({data, chunk.rows * shape_.spectrumValuesPerRow() *
                                      (floats ? sizeof(float) : sizeof(double))});
    }

    bool commit() override {
        if (rows_ != shape_.rows.value_or(0) && !file_.rewrite(0, npyHeader(rows_, shape_))) {
            file_.discard();
            return false;
        }
        return file_.commit();
    }

    void abandon() override { file_.discard(); }

private:
    TableShape shape_;
    std::size_t rows_ = 0;
    OutputFile file_;
};

}  // namespace

std::unique_ptr<TableWriter> makeNpyWriter(TableWriterOptions) { return std::make_unique<NpyTable>(); }

}  // namespace foliara
