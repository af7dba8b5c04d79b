/*
 * Turns the output options of a command line into a table format, a type for the spectra and an
 * open writer, and words the refusals. outputFormat comes first, since spectrumValues and
 * openTable both take the format it settles. openTable hands the caller a writer that is already
 * open, and commitTable ends the sequence once the rows are written. Bad options end in
 * UsageError, while failures of the writer itself end in FileError with the writer's own reason
 * attached. What a format can do is read from its TableFormatInfo, so the checks here name no
 * format by hand.
 */
#include "cli/table_output.h"

#include "cli/commands.h"
#include "data/file_messages.h"
#include "text/spoken_list.h"

namespace foliara::cli {
namespace {

// ".csv, .npy and .nc": the extensions of the formats that `holds` accepts.
template <typename Holds>
std::string extensions(Holds holds) {
    std::vector<std::string> names;
    for (const TableFormatInfo& info : kTableFormats)
        if (holds(info)) names.emplace_back(info.extension);
    return spokenList(names);
}

// Without a reason the message stands alone, so it never ends in a dangling colon.
std::string withReason(const std::string& message, const std::string& reason) {
    return reason.empty() ? message : message + ": " + reason;
}

}  // namespace

void addFormatOption(CLI::App& command, std::string& format, bool columnsOnly) {
    std::string choices;
    // Formats that hold spectra alone are left out where columnsOnly, which keeps the help in step
    // with what outputFormat refuses. The bar goes in front of each name but the first, as in
    // "a|b|c".
    for (const TableFormatInfo& info : kTableFormats)
        if (info.holdsColumns || !columnsOnly) choices += (choices.empty() ? "" : "|") + std::string(info.name);
    command.add_option("--format", format, formatNames(columnsOnly) + ", whatever the output's name")
        ->type_name(choices);
}

TableFormat outputFormat(const std::string& format, const std::string& output,
                         std::optional<TableFormat> fallback, bool columnsOnly) {
    std::optional<TableFormat> chosen = chooseTableFormat(format, output, fallback);
    // No format was chosen: a --format that was given is then the wrong word, otherwise the ending
    // of -o is what failed to decide it.
    if (!chosen && !format.empty())
        throw UsageError{"--format " + format + ": " + formatNames(columnsOnly)};
    if (!chosen)
        throw UsageError{"-o " + output + ": ends in none of " +
                         extensions([](const TableFormatInfo&) { return true; }) +
                         " (--format says which)"};
    const TableFormatInfo& info = formatInfo(*chosen);
    // Checked after the choice because the format may also have come from the output's name; the
    // message therefore blames -o when --format is empty.
    if (columnsOnly && !info.holdsColumns)
        throw UsageError{(format.empty() ? "-o " + output : "--format " + format) + ": " +
                         std::string(info.title) + " holds spectra alone: " +
                         formatNames(columnsOnly) + " (--format says which)"};
    return *chosen;
}

SpectrumValues spectrumValues(const std::string& dtype, TableFormat format) {
    // Accepted for any format, so the format is looked up for float32 alone.
    if (dtype == "float64") return SpectrumValues::Double;
    if (dtype != "float32") throw UsageError{"--dtype " + dtype + ": float64 or float32"};
    if (!formatInfo(format).holdsFloats)
        throw UsageError{"--dtype float32: for " +
                         extensions([](const TableFormatInfo& info) { return info.holdsFloats; }) +
                         " output (CSV holds the doubles whole)"};
    return SpectrumValues::Float;
}

std::unique_ptr<TableWriter> openTable(TableFormat format, const std::string& output,
                                       const TableShape& shape, const TableMetadata& metadata,
                                       int threads) {
    const TableFormatInfo& info = formatInfo(format);
    // Refused before a writer is made, so nothing has been opened when this throws.
    if (output == "-" && !info.toStandardOutput)
        throw UsageError{"-o -: " + std::string(info.title) + " cannot go to standard output"};
    std::unique_ptr<TableWriter> table = makeTableWriter(format, {threads});
    if (!table->open(output, shape, metadata))
        throw FileError{{withReason(couldNotOpenMessage(output), table->error())}};
    return table;
}

void commitTable(TableWriter& table, const std::string& output, bool written) {
    // When written is false the short circuit skips commit(), so a table whose rows failed is
    // never committed; error() then gives the reason the writer holds.
    if (!written || !table.commit())
        throw FileError{{withReason(couldNotWriteMessage(output), table.error())}};
}

}  // namespace foliara::cli
