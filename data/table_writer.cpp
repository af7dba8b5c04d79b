/*
 * Finds a row of kTableFormats by enum value, name or file extension, and makes the writer that
 * the row points to. The compile-time check of the table's order is what lets formatInfo index it
 * without a search.
 */
#include "data/table_writer.h"

namespace foliara {
namespace {

constexpr bool formatsInTheirOrder() {
    for (std::size_t k = 0; k < std::size(kTableFormats); ++k)
        if (static_cast<std::size_t>(kTableFormats[k].format) != k) return false;
    return true;
}
static_assert(formatsInTheirOrder(), "kTableFormats lists every TableFormat at its place");

}  // namespace

const TableFormatInfo& formatInfo(TableFormat format) {
    return kTableFormats[static_cast<std::size_t>(format)];
}

std::optional<TableFormat> chooseTableFormat(std::string_view format, const std::string& path,
                                             std::optional<TableFormat> fallback) {
    for (const TableFormatInfo& info : kTableFormats) {
        // A given name decides alone: "csv" with the path "x.nc" gives Csv, and an unknown name
        // gives nothing, even with a fallback.
        if (!format.empty() && format == info.name) return info.format;
        if (format.empty() && path.ends_with(info.extension)) return info.format;
    }
    if (format.empty() && path == "-") return TableFormat::Csv;
    return format.empty() ? fallback : std::nullopt;
}

std::string formatNames(bool columnsOnly) {
    std::vector<std::string_view> names;
    for (const TableFormatInfo& info : kTableFormats)
        if (info.holdsColumns || !columnsOnly) names.push_back(info.name);
    std::string text;
    // The last name is joined with " or " and those between with a comma, so two names give "csv
    // or nc".
    for (std::size_t k = 0; k < names.size(); ++k)
        text += std::string(k == 0 ? "" : k + 1 < names.size() ? ", " : " or ") + std::string(names[k]);
    return text;
}

std::unique_ptr<TableWriter> makeTableWriter(TableFormat format, TableWriterOptions options) {
    return formatInfo(format).make(options);
}

}  // namespace foliara
