/*
 * Describes the table of fits and gathers its rows. fitsShape lists the columns, then names by
 * index those of the text table in their own order; FitsRows::add appends each record's texts and
 * numbers to two flat arrays. No column index is stored with a value, so add must follow the
 * column order of fitsShape within each array. Both therefore need the same settings, units and
 * number of carried columns.
 */
#include "report/fits_table.h"

#include "inversion/fit_columns.h"

namespace foliara {
namespace {

ColumnKind kindOf(FitColumnKind kind) {
    switch (kind) {
        case FitColumnKind::Text: return ColumnKind::Text;
        case FitColumnKind::Integer: return ColumnKind::Integer;
        case FitColumnKind::Number: break;
    }
    return ColumnKind::Number;
}

constexpr int kFitsTextDigits = 8;

// The columns of FITS.csv after the carried ones, by name.
constexpr std::string_view kTextLeading[] = {"status", "samples", "rmse_R", "rmse_T"};
constexpr std::string_view kTextLast[] = {"evaluations", "surface_reflectance", "surface_reflectance_se"};

constexpr bool isFitColumn(std::string_view name) {
    for (const FitColumnInfo& info : kFitColumnTable)
        if (info.name == name) return true;
    return false;
}
// Stops the build when a name in the two lists is missing from kFitColumnTable, which indexOf
// could only notice at run time. A name added to a list must be added here too.
static_assert(isFitColumn(kTextLeading[0]) && isFitColumn(kTextLeading[1]) &&
              isFitColumn(kTextLeading[2]) && isFitColumn(kTextLeading[3]) && isFitColumn(kTextLast[0]) &&
              isFitColumn(kTextLast[1]) && isFitColumn(kTextLast[2]));

}  // namespace

TableShape fitsShape(const std::vector<std::string>& carried, const FitSettings& settings, ContentUnits units) {
    TableShape shape;
    shape.rowDimension = "spectrum";
    std::vector<TableColumn>& columns = shape.columns;
    columns.push_back({"source", "", "measured spectrum: its file, or its row in the table", ColumnKind::Text});
    for (const std::string& cell : carried)
        columns.push_back({cell, "", "column " + cell + " of the input table", ColumnKind::Cells});
    // Source and the carried columns lie before this index. With 2 carried columns, nine
    // parameters and 3 free ones, the parameters start at 3, the standard errors at 12 and the fit
    // columns at 15.
    const std::size_t firstParameter = columns.size();
    for (std::size_t k = 0; k < kParameterCount; ++k)
        columns.push_back({std::string(kParameterTable[k].field), unitText(k, units),
                           std::string(kParameterTable[k].longName), ColumnKind::Number});
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k])
            columns.push_back({std::string(kParameterTable[k].field) + "_se", unitText(k, units),
                               standardErrorLongName(kParameterTable[k]), ColumnKind::Number});
    const std::size_t firstFitColumn = columns.size();
    for (const FitColumnInfo& info : kFitColumnTable)
        columns.push_back({std::string(info.name), std::string(info.unit), std::string(info.longName),
                           kindOf(info.kind)});
    // Eight significant digits in a text table: beyond them a fitted value,
    // its standard error or an RMSE is noise for its reader (a netCDF table
    // keeps the doubles).
    for (TableColumn& column : columns)
        if (column.kind == ColumnKind::Number) column.textDigits = kFitsTextDigits;

    // A carried column named as one of the table's own gets "input_" before its name.
    auto ownName = [&](const std::string& name) {
        for (std::size_t k = 0; k < columns.size(); ++k)
            if (columns[k].kind != ColumnKind::Cells && columns[k].name == name) return true;
        return false;
    };
    // Runs once all the table's own columns exist, and starts at 1 to pass over source. A carried
    // "rmse_R" becomes "input_rmse_R", while its long name still quotes the input's header.
    for (std::size_t c = 1; c < firstParameter; ++c)
        if (ownName(columns[c].name)) columns[c].name = "input_" + columns[c].name;
    auto indexOf = [&](std::string_view name) {
        // Looks among the fit columns alone, so a carried column or a parameter cannot be taken
        // for one.
        for (std::size_t k = firstFitColumn; k < columns.size(); ++k)
            if (columns[k].name == name) return k;
        return columns.size();  // not a column: the compiler's tables disagree
    };
    for (std::size_t k = 0; k < firstParameter; ++k) shape.textColumns.push_back(k);
    for (std::string_view name : kTextLeading) shape.textColumns.push_back(indexOf(name));
    for (std::size_t k = firstParameter; k < firstFitColumn; ++k) shape.textColumns.push_back(k);
    for (std::string_view name : kTextLast) shape.textColumns.push_back(indexOf(name));
    return shape;
}

TableMetadata fitsMetadata(const std::string& version, const std::string& command, const SpectraSources& spectra,
                           const FitSettings& settings) {
    TableMetadata metadata{"FOLIARA fits", tableProvenance(version, command, spectra)};
    for (auto& attribute : fitConfiguration(settings)) metadata.attributes.push_back(std::move(attribute));
    return metadata;
}

void FitsRows::add(const FitRecord& record) {
    const FitResult& r = record.result;
    texts_.push_back(record.source);
    // Each row must add the same number of texts, or later rows would shift. With carried_ = 3, a
    // record with two cells gets an empty third, and cells beyond the third are dropped.
    for (std::size_t c = 0; c < carried_; ++c)
        texts_.push_back(c < record.carried.size() ? record.carried[c] : std::string());
    for (std::size_t k = 0; k < kParameterCount; ++k) values_.push_back(givenValue(k, r.estimates[k].value, units_));
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings_.free[k]) values_.push_back(givenValue(k, r.estimates[k].standardError, units_));
    for (const FitColumnInfo& info : kFitColumnTable) {
        // Integer columns go with the numbers as doubles. A Text column gets the status whatever
        // its name, so a second one would need its own case here.
        if (info.kind == FitColumnKind::Text) texts_.push_back(statusText(r));
        else values_.push_back(info.value(r));
    }
    ++rows_;
}

void FitsRows::clear() {
    // The carried count, settings and units stay, so the next rows still fit the same shape. A
    // chunk taken earlier points into these arrays and must be used before clear or a further add.
    rows_ = 0;
    values_.clear();
    texts_.clear();
}

}  // namespace foliara
