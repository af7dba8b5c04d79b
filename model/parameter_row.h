#pragma once
// One row of a parameter table (the leaf's, the canopy's): what the panel,
// the dialogs, the command line, the batch reader and the Python module read
// of a parameter. Record is the struct whose field the row describes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace foliara {

template <class Record>
struct ParameterRow {
    std::string_view field;        // the record's field name, also used on the command line
    std::string_view unit;         // as the CF conventions write it: "1" for none
    std::string_view longName;     // what it is, in a few words
    double defaultValue;
    double minimum;                // both ends of the range are valid
    double maximum;
    // The model's physical domain, for values outside the usual ranges.
    double domainMinimum;
    double domainMaximum;          // may be infinity
    std::string_view panelFormat;  // printf format of the main window's panel
    double Record::*member;
    bool freeByDefault;            // estimated by a fit unless the settings say otherwise
};

// True when a default-constructed Record holds the table's defaults, each
// inside its row's domain: a table's static_assert.
template <class Record, std::size_t N>
constexpr bool defaultsInDomain(const std::array<ParameterRow<Record>, N>& table) {
    for (const ParameterRow<Record>& row : table)
        if (Record{}.*row.member != row.defaultValue ||
            !(row.domainMinimum <= row.minimum && row.maximum <= row.domainMaximum))
            return false;
    return true;
}

// True when the two names have the same letters, in any case.
bool sameLettersInAnyCase(std::string_view a, std::string_view b);

// The row of a field name, in any case, or nullptr. No two fields of a table
// differ only in case, so chlorophyllcontent is chlorophyllContent.
template <class Record, std::size_t N>
const ParameterRow<Record>* findRow(const std::array<ParameterRow<Record>, N>& table,
                                    std::string_view field) {
    for (const ParameterRow<Record>& row : table)
        if (sameLettersInAnyCase(row.field, field)) return &row;
    return nullptr;
}

// True when value lies in the closed range of the parameter (NaN never does).
template <class Record>
bool inRange(const ParameterRow<Record>& row, double value) {
    return value >= row.minimum && value <= row.maximum;
}

// "cellDiameter = 19 is outside its range 20 to 100"
std::string rangeText(std::string_view field, double value, double minimum, double maximum);

template <class Record>
std::string rangeMessage(const ParameterRow<Record>& row, double value) {
    return rangeText(row.field, value, row.minimum, row.maximum);
}

// "cellDiameter, airSpaceDeterminant, ...": the field names in table order.
template <class Record, std::size_t N>
std::string fieldListOf(const std::array<ParameterRow<Record>, N>& table) {
    std::string list;
    for (const ParameterRow<Record>& row : table) {
        if (!list.empty()) list += ", ";
        list += row.field;
    }
    return list;
}

}  // namespace foliara
