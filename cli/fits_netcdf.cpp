/*
 * Gathers fit results record by record and turns them into typed columns for a netCDF file. The
 * constructor fixes the carried names, add appends one row, and columns() derives variable names,
 * attributes and value types from all rows at once, since a carried column can be numeric only if
 * each of its cells is. columns() changes no member, so it can be called again after more records
 * are added.
 */
#include "cli/fits_netcdf.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>

#include "inversion/fit_columns.h"

namespace foliara::cli {
namespace {

// The cells as numbers (an empty cell is NaN), or nothing when one is not a number.
std::optional<std::vector<double>> numbersOf(const std::vector<std::string>& cells) {
    // A single cell such as 12a, where parsing stops before the end, makes the whole column text,
    // while a column of empty cells alone becomes NaN throughout.
    std::vector<double> numbers;
    for (const std::string& cell : cells) {
        double value = std::numeric_limits<double>::quiet_NaN();
        const char* end = cell.data() + cell.size();
        if (!cell.empty() && std::from_chars(cell.data(), end, value).ptr != end) return std::nullopt;
        numbers.push_back(value);
    }
    return numbers;
}

// netCDF names begin with a letter or an underscore and hold no '/' nor
// control characters; any other cell of a header is kept in long_name.
std::string variableName(const std::string& column) {
    // A header "leaf area (cm2)" becomes leaf_area__cm2_, and 2nd becomes input_2nd. Different
    // headers can end up equal here; columns() tells them apart.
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

template <typename T, typename Value>
std::vector<T> columnOf(const std::vector<FitResult>& results, Value valueOf) {
    std::vector<T> values;
    values.reserve(results.size());
    for (const FitResult& r : results) values.push_back(static_cast<T>(valueOf(r)));
    return values;
}

}  // namespace

// carriedNames_ is computed from carriedCells_, so the class must declare carriedCells_ first:
// members are initialized in declaration order. carried_ starts with one empty column per carried
// name.
FitsColumns::FitsColumns(std::vector<std::string> carried, const FitSettings& settings)
    : carriedCells_(std::move(carried)),
      carriedNames_(carriedColumnNames(carriedCells_, settings)),
      settings_(settings),
      carried_(carriedCells_.size()) {}

void FitsColumns::add(const FitRecord& record) {
    sources_.push_back(record.source);
    // Missing cells are filled with empty strings and surplus ones dropped, so each carried column
    // gains exactly one entry per record and stays level with sources_ and results_.
    for (std::size_t c = 0; c < carried_.size(); ++c)
        carried_[c].push_back(c < record.carried.size() ? record.carried[c] : std::string());
    // The matrices belong to the JSON report; kept for every row of a large
    // table, they would take most of the memory.
    FitResult kept = record.result;
    kept.freeIndices = {};
    kept.covariance = {};
    kept.correlation = {};
    results_.push_back(std::move(kept));
}

std::vector<NetcdfColumn> FitsColumns::columns() const {
    std::vector<NetcdfColumn> fits;  // after source and the carried columns
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        const ParameterInfo& info = kParameterTable[k];
        fits.push_back({std::string(info.field),
                        columnOf<double>(results_, [k](const FitResult& r) { return r.estimates[k].value; }),
                        {{"units", std::string(info.unit)}, {"long_name", std::string(info.longName)}}});
    }
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        if (!settings_.free[k]) continue;
        const ParameterInfo& info = kParameterTable[k];
        fits.push_back({std::string(info.field) + "_se",
                        columnOf<double>(results_, [k](const FitResult& r) { return r.estimates[k].standardError; }),
                        {{"units", std::string(info.unit)}, {"long_name", standardErrorLongName(info)}}});
    }
    for (const FitColumnInfo& info : kFitColumnTable) {
        NetcdfColumn column{std::string(info.name), {}, {}};
        if (!info.unit.empty()) column.attributes.emplace_back("units", std::string(info.unit));
        column.attributes.emplace_back("long_name", std::string(info.longName));
        // The kind chooses the stored type. A Text column takes the status word and does not
        // consult info.value.
        if (info.kind == FitColumnKind::Text)
            column.values = columnOf<std::string>(results_, [](const FitResult& r) { return statusText(r.status); });
        else if (info.kind == FitColumnKind::Integer)
            column.values = columnOf<std::int32_t>(results_, info.value);
        else
            column.values = columnOf<double>(results_, info.value);
        fits.push_back(std::move(column));
    }

    std::vector<NetcdfColumn> columns;
    columns.push_back({"source", sources_,
                       {{"long_name", "measured spectrum: its file, or its row in the table"}}});
    // A carried name made a netCDF name may meet another column's: it gets a number.
    std::set<std::string> taken = {"source"};
    // The fit names are reserved before any carried column is named, so in a clash it is the
    // carried one that changes.
    for (const NetcdfColumn& column : fits) taken.insert(column.name);
    for (std::size_t c = 0; c < carried_.size(); ++c) {
        const std::string base = variableName(carriedNames_[c]);
        std::string name = base;
        // insert both tests and reserves a name. If "a b" and a_b are carried in that order, the
        // first takes a_b, and the second finds it taken and becomes a_b_2.
        for (int n = 2; !taken.insert(name).second; ++n) name = base + "_" + std::to_string(n);
        NetcdfColumn column{name, carried_[c],
                            {{"long_name", "column " + carriedCells_[c] + " of the input table"}}};
        // The column starts out as text and switches to doubles only when numbersOf could read
        // every cell.
        if (std::optional<std::vector<double>> numbers = numbersOf(carried_[c])) column.values = *numbers;
        columns.push_back(std::move(column));
    }
    for (NetcdfColumn& column : fits) columns.push_back(std::move(column));
    return columns;
}

}  // namespace foliara::cli
