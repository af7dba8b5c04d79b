#pragma once
// The output table of `batch` and `fit` as the command line words it: the
// format from --format or the name of -o, the type of the spectra from
// --dtype, and the writer opened and committed, each refusal a UsageError
// or a FileError that names the option and the file.

#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "data/table_writer.h"

namespace foliara::cli {

// --format, the formats of kTableFormats that the command writes (those
// that hold columns where `columnsOnly`).
void addFormatOption(CLI::App& command, std::string& format, bool columnsOnly);

// The format --format names, else the one the name of -o ends in, else
// `fallback`; a table with columns only (`columnsOnly`) refuses a format
// that holds spectra alone. Throws UsageError.
TableFormat outputFormat(const std::string& format, const std::string& output,
                         std::optional<TableFormat> fallback, bool columnsOnly);

// --dtype float64 or float32, for a format that holds floats; throws UsageError.
SpectrumValues spectrumValues(const std::string& dtype, TableFormat format);

// The writer of the format, open on output; throws FileError ("Could not
// Open File ...") or, for a format that cannot go to standard output, UsageError.
std::unique_ptr<TableWriter> openTable(TableFormat format, const std::string& output,
                                       const TableShape& shape, const TableMetadata& metadata,
                                       int threads = 0);

// Throws FileError ("Could not Write File ...") when `written` is false or the commit fails.
void commitTable(TableWriter& table, const std::string& output, bool written = true);

}  // namespace foliara::cli
