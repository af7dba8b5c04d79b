// A table as CSV: a header of the column names, then one line a row, its
// columns' cells, then each quantity's values over the axis. Numbers in the
// shortest text that reads back to the same double.

#include <charconv>
#include <cmath>

#include "data/output_file.h"
#include "data/table_writer.h"

namespace foliara {
namespace {

void appendNumber(std::string& text, double value, int digits = 0) {
    char buffer[32];
    auto [end, ec] = digits > 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits)
                                : std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, end);
}

// A cell with a comma, a quote or a line break is quoted, its quotes doubled.
void appendCell(std::string& text, const std::string& cell) {
    if (cell.find_first_of(",\"\n") == std::string::npos) {
        text += cell;
        return;
    }
    text += '"';
    for (char c : cell) text += c == '"' ? "\"\"" : std::string_view(&c, 1);
    text += '"';
}

class CsvTable : public TableWriter {
public:
    bool open(const std::string& path, const TableShape& shape, const TableMetadata&) override {
        shape_ = shape;
        cells_.clear();
        std::size_t values = 0, texts = 0;
        std::vector<Cell> all;
        for (const TableColumn& column : shape_.columns) {
            bool text = column.kind == ColumnKind::Text || column.kind == ColumnKind::Cells;
            all.push_back({column.kind, text ? texts++ : values++, column.textDigits});
        }
        std::vector<std::size_t> order = shape_.textColumns;
        if (order.empty())
            for (std::size_t k = 0; k < all.size(); ++k) order.push_back(k);
        std::string header;
        for (std::size_t k : order) {
            cells_.push_back(all[k]);
            appendCell(header, shape_.columns[k].name);
            header += ',';
        }
        for (const SpectralQuantity& quantity : shape_.quantities)
            for (const std::string& label : shape_.axis.labels) header += quantity.textPrefix + label + ',';
        if (!header.empty()) header.back() = '\n';
        if (!file_.open(path)) return false;
        file_.write(header);  // a failed write fails the commit
        return true;
    }

    // Formatting the numbers costs more than computing them: the rows are
    // formatted on the threads that computed them, then written in order.
    bool formatsRows() const override { return true; }

    void formatRow(const TableChunk& chunk, std::size_t row, std::string& text) const override {
        const std::size_t spectrumValues = shape_.spectrumValuesPerRow();
        text.clear();
        text.reserve(24 * (cells_.size() + spectrumValues));
        const double* values = chunk.values + row * shape_.valueColumns();
        const std::string* texts = chunk.texts + row * shape_.textCells();
        for (const Cell& cell : cells_) {
            if (cell.kind == ColumnKind::Text || cell.kind == ColumnKind::Cells)
                appendCell(text, texts[cell.slot]);
            else if (std::isnan(values[cell.slot]))
                text += "nan";  // whatever its sign
            else if (cell.kind == ColumnKind::Integer)
                text += std::to_string(static_cast<long long>(values[cell.slot]));
            else
                appendNumber(text, values[cell.slot], cell.digits);
            text += ',';
        }
        const double* spectra = chunk.doubles + row * spectrumValues;
        for (std::size_t k = 0; k < spectrumValues; ++k) {
            appendNumber(text, spectra[k]);
            text += ',';
        }
        if (!text.empty()) text.back() = '\n';
    }

    bool append(const TableChunk& chunk) override {
        bool ok = true;
        if (!chunk.formatted.empty()) {
            for (const std::string& row : chunk.formatted) ok = file_.write(row) && ok;
            return ok;
        }
        std::string text;
        for (std::size_t row = 0; row < chunk.rows; ++row) {
            formatRow(chunk, row, text);
            ok = file_.write(text) && ok;
        }
        return ok;
    }

    bool commit() override { return file_.commit(); }
    void abandon() override { file_.discard(); }

private:
    struct Cell {
        ColumnKind kind;
        std::size_t slot;  // in the chunk's values or texts of a row
        int digits;
    };

    TableShape shape_;
    std::vector<Cell> cells_;  // in the order of the text table
    OutputFile file_;
};

}  // namespace

std::unique_ptr<TableWriter> makeCsvWriter(TableWriterOptions) { return std::make_unique<CsvTable>(); }

}  // namespace foliara
