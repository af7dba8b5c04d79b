#include "cli/batch_output.h"

#include <bit>
#include <charconv>

#include "model/batch_engine.h"

namespace foliara::cli {
namespace {

constexpr const char* kQuantityPrefixes[kBatchQuantities] = {"Rinf_", "R_", "T_"};

void appendNumber(std::string& row, double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    row.append(buffer, end);
}

// The leaf's nine parameters, then its results; each double in the shortest
// text that reads back to it.
void formatCsvRow(const LeafParameters& leaf, const double* values, std::string& row) {
    row.clear();
    row.reserve(24 * (kParameterTable.size() + kBatchValuesPerLeaf));
    for (const ParameterInfo& info : kParameterTable) {
        appendNumber(row, leaf.*info.member);
        row += ',';
    }
    for (std::size_t k = 0; k < kBatchValuesPerLeaf; ++k) {
        appendNumber(row, values[k]);
        row += k + 1 < kBatchValuesPerLeaf ? ',' : '\n';
    }
}

class CsvOutput : public BatchOutput {
public:
    explicit CsvOutput(OutputFile& file) : file_(file) {}

    bool begin() override { return file_.write(csvHeader()); }

    // Formatting the numbers costs more than computing them: the rows are
    // formatted on the threads that computed the chunk, then written in order.
    bool formatsText() const override { return true; }

    void formatLeaf(const LeafParameters& leaf, const double* values,
                    std::string& text) const override {
        formatCsvRow(leaf, values, text);
    }

    bool write(std::span<const LeafParameters>, const BatchResults&,
               std::span<const std::string> rows) override {
        bool ok = true;
        for (const std::string& row : rows) ok = file_.write(row) && ok;
        return ok;
    }

    bool finish(std::size_t) override { return true; }

private:
    OutputFile& file_;
};

// The chunks are written from the buffers they were computed in. Computing
// them in place in a shared mapping of the file costs more: the kernel then
// adds the file's pages one at a time, all threads under the one lock of the
// file's page cache, where write() adds them many at a time.
class NpyOutput : public BatchOutput {
public:
    NpyOutput(OutputFile& file, BatchDtype dtype, std::size_t knownTotal)
        : file_(file), dtype_(dtype), knownTotal_(knownTotal) {}

    bool begin() override { return file_.write(npyHeader(knownTotal_, dtype_)); }

    bool write(std::span<const LeafParameters> leaves, const BatchResults& results,
               std::span<const std::string>) override {
        static_assert(std::endian::native == std::endian::little, "the header says '<'");
        auto data = reinterpret_cast<const char*>(
            dtype_ == BatchDtype::Float32 ? static_cast<const void*>(results.floats)
                                          : static_cast<const void*>(results.doubles));
        return file_.write({data, bytesOf(leaves.size())});
    }

    bool finish(std::size_t total) override {
        if (total == knownTotal_) return true;
        return file_.rewrite(0, npyHeader(total, dtype_));
    }

private:
    std::size_t bytesOf(std::size_t leaves) const {
        return leaves * kBatchValuesPerLeaf *
               (dtype_ == BatchDtype::Float32 ? sizeof(float) : sizeof(double));
    }

    OutputFile& file_;
    BatchDtype dtype_;
    std::size_t knownTotal_;
};

class NetcdfOutput : public BatchOutput {
public:
    NetcdfOutput(std::string path, std::vector<TableAttribute> attributes, int threads,
                 BatchDtype dtype)
        : path_(std::move(path)), attributes_(std::move(attributes)), threads_(threads),
          dtype_(dtype) {}

    bool begin() override {
        return table_.open(path_, attributes_, threads_,
                           dtype_ == BatchDtype::Float32 ? TableValues::Float : TableValues::Double);
    }
    bool write(std::span<const LeafParameters> leaves, const BatchResults& results,
               std::span<const std::string>) override {
        return dtype_ == BatchDtype::Float32 ? table_.append(leaves, results.floats)
                                             : table_.append(leaves, results.doubles);
    }
    bool finish(std::size_t) override { return table_.commit(); }
    std::string failure() const override { return table_.error(); }

private:
    std::string path_;
    std::vector<TableAttribute> attributes_;
    int threads_;
    BatchDtype dtype_;
    NetcdfTable table_;
};

}  // namespace

std::string csvHeader() {
    std::string header;
    for (const ParameterInfo& info : kParameterTable) {
        header += info.field;
        header += ',';
    }
    for (int q = 0; q < kBatchQuantities; ++q)
        for (int i = 0; i < kSampleCount; ++i) {
            header += kQuantityPrefixes[q] + std::to_string(wavelengthOf(i));
            header += (q + 1 < kBatchQuantities || i + 1 < kSampleCount) ? ',' : '\n';
        }
    return header;
}

std::string npyHeader(std::size_t leaves, BatchDtype dtype) {
    // Version 1.0; the dictionary is padded with spaces so that the whole
    // header keeps one length for any count and the data starts aligned.
    constexpr std::size_t kHeaderSize = 128;
    constexpr std::size_t kPreambleSize = 10;  // magic, version, 2-byte length
    std::string dictionary = std::string("{'descr': '") +
                             (dtype == BatchDtype::Float32 ? "<f4" : "<f8") +
                             "', 'fortran_order': False, 'shape': (" +
                             std::to_string(leaves) + ", " + std::to_string(kBatchQuantities) +
                             ", " + std::to_string(kSampleCount) + "), }";
    dictionary.resize(kHeaderSize - kPreambleSize - 1, ' ');
    dictionary += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    header += '\x00';
    header += static_cast<char>(dictionary.size() & 0xff);
    header += static_cast<char>(dictionary.size() >> 8);
    return header + dictionary;
}

std::unique_ptr<BatchOutput> makeBatchOutput(BatchFormat format, BatchDtype dtype,
                                             OutputFile& file, std::size_t knownTotal) {
    if (format == BatchFormat::Csv) return std::make_unique<CsvOutput>(file);
    return std::make_unique<NpyOutput>(file, dtype, knownTotal);
}

std::unique_ptr<BatchOutput> makeNetcdfOutput(const std::string& path,
                                              std::vector<TableAttribute> attributes,
                                              int threads, BatchDtype dtype) {
    return std::make_unique<NetcdfOutput>(path, std::move(attributes), threads, dtype);
}

}  // namespace foliara::cli
