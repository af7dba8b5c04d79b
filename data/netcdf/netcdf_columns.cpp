/*
 * Gathers a table's rows in memory and writes them as one netCDF-4 file at the end. The order is
 * open, then append for each chunk, then commit; the presence of the temporary file marks the
 * table as open, so append and commit return false without one. Numbers and texts are kept column
 * by column in two separate lists, which commit merges back into the shape's column order. A
 * failure reported through fail drops the temporary file and the gathered rows but keeps the
 * reason for error().
 */
#include "data/netcdf/netcdf_columns.h"

#include <netcdf.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <variant>

#include "data/netcdf/hdf5_thread.h"
#include "data/replacement_file.h"
#include "data/table_provenance.h"

namespace foliara {
namespace {

// One variable ready to be written. The alternative held by values decides both its netCDF type
// and the call that stores it.
struct Column {
    std::string name;
    std::variant<std::vector<double>, std::vector<std::int32_t>, std::vector<std::string>> values;
    std::vector<TableAttribute> attributes;
};

std::size_t lengthOf(const Column& column) {
    return std::visit([](const auto& values) { return values.size(); }, column.values);
}

nc_type typeOf(const Column& column) {
    // In the order of the variant's alternatives in Column; changing one order without the other
    // would store values under the wrong type.
    constexpr nc_type kTypes[] = {NC_DOUBLE, NC_INT, NC_STRING};
    return kTypes[column.values.index()];
}

// The cells as numbers (an empty cell is NaN), or nothing when one is not a number.
std::optional<std::vector<double>> numbersOf(const std::vector<std::string>& cells) {
    std::vector<double> numbers;
    for (const std::string& cell : cells) {
        double value = std::numeric_limits<double>::quiet_NaN();
        const char* end = cell.data() + cell.size();
        // The number must fill the whole cell: "12" passes, while "12 nm" or " 12" stops the
        // conversion and leaves the entire column as text. Empty cells stay NaN, so a column of
        // empty cells alone becomes numbers.
        if (!cell.empty() && std::from_chars(cell.data(), end, value).ptr != end) return std::nullopt;
        numbers.push_back(value);
    }
    return numbers;
}

// Each character outside the accepted set becomes an underscore, byte by byte: "R/T (1)" gives
// "R_T__1_", and "5nm" gives "input_5nm". Different columns can therefore end up with the same
// name, which variableNames settles for carried ones.
std::string variableName(const std::string& column) {
    std::string name;
    for (char c : column) {
        bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
                     c == '-' || c == '+' || c == '@';
        name += plain ? c : '_';
    }
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        name = "input_" + name;
    return name;
}

// The columns' netCDF names: carried cells yield to the table's own columns,
// and are numbered where they would meet another.
std::vector<std::string> variableNames(const std::vector<TableColumn>& columns) {
    std::vector<std::string> names(columns.size());
    std::set<std::string> taken;
    // A first pass reserves the names of the table's own columns, so that they keep them even
    // where a carried column stands further left.
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (columns[k].kind != ColumnKind::Cells) taken.insert(names[k] = variableName(columns[k].name));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].kind != ColumnKind::Cells) continue;
        const std::string base = variableName(columns[k].name);
        std::string name = base;
        // With "W" already taken, a carried "W" becomes "W_2", and a second one "W_3".
        for (int n = 2; !taken.insert(name).second; ++n) name = base + "_" + std::to_string(n);
        names[k] = name;
    }
    return names;
}

int putValues(int nc, int id, const Column& column) {
    const std::size_t start = 0, count = lengthOf(column);
    if (count == 0) return NC_NOERR;
    if (const auto* numbers = std::get_if<std::vector<double>>(&column.values))
        return nc_put_vara_double(nc, id, &start, &count, numbers->data());
    if (const auto* integers = std::get_if<std::vector<std::int32_t>>(&column.values))
        return nc_put_vara_int(nc, id, &start, &count, integers->data());
    // The pointers borrow from the column's strings, which must stay unchanged until the call
    // returns.
    std::vector<const char*> texts;
    for (const std::string& text : std::get<std::vector<std::string>>(column.values))
        texts.push_back(text.c_str());
    return nc_put_vara_string(nc, id, &start, &count, texts.data());
}

int putText(int nc, int variable, const TableAttribute& attribute) {
    return nc_put_att_text(nc, variable, attribute.first.c_str(), attribute.second.size(),
                           attribute.second.c_str());
}

// NC_NOERR, or the first failure of netCDF while laying out and filling the file.
int writeColumns(int nc, const std::string& dimension, const std::vector<Column>& columns,
                 const std::vector<TableAttribute>& attributes, std::string& failedName) {
    int dim = -1;
    // The dimension is unlimited, so its length comes from the counts written in putValues; a
    // table without rows leaves it at 0.
    int status = nc_def_dim(nc, dimension.c_str(), NC_UNLIMITED, &dim);
    std::vector<int> ids;
    for (std::size_t k = 0; k < columns.size() && status == NC_NOERR; ++k) {
        int id = -1;
        status = nc_def_var(nc, columns[k].name.c_str(), typeOf(columns[k]), 1, &dim, &id);
        for (const TableAttribute& attribute : columns[k].attributes)
            if (status == NC_NOERR) status = putText(nc, id, attribute);
        // Set only when defining a column fails; failures in global attributes or in storing
        // values leave it empty, and commit then reports netCDF's reason alone.
        if (status != NC_NOERR) failedName = columns[k].name;
        ids.push_back(id);
    }
    for (const TableAttribute& attribute : attributes)
        if (status == NC_NOERR) status = putText(nc, NC_GLOBAL, attribute);
    // Definitions end here: every variable and attribute is laid out before the first value is
    // stored.
    if (status == NC_NOERR) status = nc_enddef(nc);
    for (std::size_t k = 0; k < columns.size() && status == NC_NOERR; ++k)
        status = putValues(nc, ids[k], columns[k]);
    return status;
}

}  // namespace

NetcdfColumnFile::~NetcdfColumnFile() = default;

bool NetcdfColumnFile::fail(const std::string& reason) {
    error_ = reason;
    abandon();
    return false;
}

// Leaves error_ alone, so the reason set by fail can still be read afterwards.
void NetcdfColumnFile::abandon() {
    temporary_.drop();
    values_.clear();
    texts_.clear();
}

bool NetcdfColumnFile::open(const std::string& path, const TableShape& shape,
                            const TableMetadata& metadata) {
    // Clears what an earlier use left behind, including its error, before the new table is
    // checked.
    fail("");
    if (!shape.quantities.empty()) return fail("a table of spectra is written by NetcdfTable");
    shape_ = shape;
    metadata_ = metadata;
    values_.assign(shape_.valueColumns(), {});
    texts_.assign(shape_.textCells(), {});
    if (std::string reason = prepareReplacement(path, target_, temporary_); !reason.empty())
        return fail(reason);
    return true;
}

bool NetcdfColumnFile::append(const TableChunk& chunk) {
    if (temporary_.empty()) return false;
    for (std::size_t row = 0; row < chunk.rows; ++row) {
        // Chunks hold their cells row by row: with 3 value columns, row 2's column 1 is at index
        // 7.
        for (std::size_t c = 0; c < values_.size(); ++c)
            values_[c].push_back(chunk.values[row * values_.size() + c]);
        for (std::size_t c = 0; c < texts_.size(); ++c)
            texts_[c].push_back(chunk.texts[row * texts_.size() + c]);
    }
    return true;
}

bool NetcdfColumnFile::commit() {
    if (temporary_.empty()) return false;
    std::vector<Column> columns;
    const std::vector<std::string> names = variableNames(shape_.columns);
    // Separate counters, since numbers and texts are stored apart: for the kinds Number, Cells,
    // Integer, the Integer column takes values_[1] and the Cells column texts_[0].
    std::size_t value = 0, text = 0;
    for (std::size_t k = 0; k < shape_.columns.size(); ++k) {
        const TableColumn& info = shape_.columns[k];
        Column column{names[k], {}, {}};
        if (!info.unit.empty()) column.attributes.emplace_back("units", info.unit);
        column.attributes.emplace_back("long_name", info.longName);
        if (info.kind == ColumnKind::Number) {
            column.values = std::move(values_[value++]);
        } else if (info.kind == ColumnKind::Integer) {
            std::vector<std::int32_t> integers;
            for (double v : values_[value++]) integers.push_back(static_cast<std::int32_t>(v));
            column.values = std::move(integers);
        } else {
            std::optional<std::vector<double>> numbers;
            // Only carried cells are tried as numbers; the table's own text columns stay strings
            // even if they hold nothing but digits.
            if (info.kind == ColumnKind::Cells) numbers = numbersOf(texts_[text]);
            if (numbers) column.values = std::move(*numbers);
            else column.values = std::move(texts_[text]);
            ++text;
        }
        columns.push_back(std::move(column));
    }
    std::vector<TableAttribute> globals = {{"Conventions", kConventions}, {"title", metadata_.title}};
    globals.insert(globals.end(), metadata_.attributes.begin(), metadata_.attributes.end());

    prepareHdf5ForThisThread();
    int nc = -1;
    int status = nc_create(temporary_.path().c_str(), NC_NETCDF4 | NC_CLOBBER, &nc);
    if (status != NC_NOERR) return fail(nc_strerror(status));
    std::string failedName;
    status = writeColumns(nc, shape_.rowDimension, columns, globals, failedName);
    // netCDF writes the file's metadata as it closes it, and HDF5 has no
    // better word than its own for a full disk there.
    if (int closed = nc_close(nc); closed != NC_NOERR && status == NC_NOERR)
        return fail("cannot write the file (is the disk full?)");
    // The file has been closed by now even if writing failed, and the earlier failure is reported
    // in preference to that of the close.
    if (status != NC_NOERR)
        return fail(failedName.empty() ? nc_strerror(status)
                                       : "column " + failedName + ": " + nc_strerror(status));
    if (!temporary_.moveTo(target_)) return fail("cannot put the file in place");
    values_.clear();
    texts_.clear();
    return true;
}

}  // namespace foliara
