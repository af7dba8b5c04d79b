#pragma once
// The one way results are written into a file: a writer of one format,
// opened with the table's shape and metadata, handed chunks of rows, then
// committed (the file put in place whole) or abandoned (the previous file
// left as it was). Every front end picks the writer with chooseTableFormat
// and makeTableWriter; a new format is a row of kTableFormats and a writer.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/table_shape.h"

namespace foliara {

class TableWriter {
public:
    virtual ~TableWriter() = default;  // an uncommitted file is abandoned

    // Creates the file for a table of this shape; false when it cannot be
    // created or may not be replaced (error() may say why).
    virtual bool open(const std::string& path, const TableShape& shape,
                      const TableMetadata& metadata) = 0;
    // The next rows; false on a write error, after which commit fails too.
    virtual bool append(const TableChunk& chunk) = 0;
    // Puts the whole file in place; false on any error, a replaced file then
    // left as it was.
    virtual bool commit() = 0;
    // Gives up: a replaced file is left as it was (standard output and a
    // device keep what they got).
    virtual void abandon() = 0;
    // Why the last call failed ("" when the system says nothing more).
    virtual std::string error() const { return {}; }

    // True when the rows are text that formatRow makes: it may run on
    // several threads at once, each row on one, and append then takes the
    // rows so formatted in TableChunk::formatted.
    virtual bool formatsRows() const { return false; }
    // Row `row` of the chunk (replacing what `text` held; its capacity is kept).
    virtual void formatRow(const TableChunk& /*chunk*/, std::size_t /*row*/,
                           std::string& /*text*/) const {}
};

enum class TableFormat { Csv, Npy, Netcdf };

struct TableWriterOptions {
    int threads = 0;  // for a format that compresses: its threads (0: all cores)
};

// The writers, one file each: data/csv_table.cpp, data/npy_table.cpp, data/netcdf/netcdf_writer.cpp.
std::unique_ptr<TableWriter> makeCsvWriter(TableWriterOptions options);
std::unique_ptr<TableWriter> makeNpyWriter(TableWriterOptions options);
std::unique_ptr<TableWriter> makeNetcdfWriter(TableWriterOptions options);

struct TableFormatInfo {
    TableFormat format;
    std::string_view name;       // what --format and the Python functions take
    std::string_view extension;  // of a file name that picks it
    std::string_view title;      // "a netCDF table", for messages
    bool holdsColumns;           // the columns of the shape, not only its spectra
    bool holdsFloats;            // SpectrumValues::Float
    bool toStandardOutput;       // may be written to a stream of no name ("-")
    std::unique_ptr<TableWriter> (*make)(TableWriterOptions options);
};

inline constexpr TableFormatInfo kTableFormats[] = {
    {TableFormat::Csv, "csv", ".csv", "a CSV table", true, false, true, makeCsvWriter},
    {TableFormat::Npy, "npy", ".npy", "a .npy array", false, true, true, makeNpyWriter},
    {TableFormat::Netcdf, "nc", ".nc", "a netCDF table", true, true, false, makeNetcdfWriter},
};

const TableFormatInfo& formatInfo(TableFormat format);

// The format that `format` names ("csv", "npy", "nc") or, when it is empty,
// the one the path's extension names ("-", standard output, is CSV);
// otherwise `fallback`. Nothing when the name is no format, or when no
// format is found and there is no fallback.
std::optional<TableFormat> chooseTableFormat(std::string_view format, const std::string& path,
                                             std::optional<TableFormat> fallback = std::nullopt);

// "csv, npy or nc" (those that hold columns: "csv or nc").
std::string formatNames(bool columnsOnly = false);

std::unique_ptr<TableWriter> makeTableWriter(TableFormat format, TableWriterOptions options = {});

}  // namespace foliara
