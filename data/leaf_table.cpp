/*
 * Turns a CSV stream of leaves into parameters in model units. The constructor reads the header
 * and settles which parameter each column feeds; nextLine then hands out the non-blank lines and
 * alone moves the stream and the line count, while parseRow works from a line and the settled
 * columns without changing the reader. A value goes from text to number, through the checks and
 * the unit conversion, into its field. implausibleColumn looks afterwards at a batch of parsed
 * leaves as a whole.
 */
#include "data/leaf_table.h"

#include <algorithm>

#include "data/coefficient_files.h"
#include "data/unknown_parameter.h"
#include "text/number_text.h"
#include "text/quoted_input.h"
#include "text/trimmed_text.h"

namespace foliara {
namespace {

// The views point into line, so its text must outlive them. Empty cells are kept: "1,,2," gives
// "1", "", "2" and "", so a trailing comma counts as one more value.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    for (std::size_t start = 0;;) {
        auto comma = line.find(',', start);
        result.push_back(trimmed(line.substr(start, comma - start)));
        if (comma == std::string_view::npos) return result;
        start = comma + 1;
    }
}

}  // namespace

LeafTableReader::LeafTableReader(std::istream& stream, std::string name, bool checkRanges, ContentUnits units,
                                 bool canopies)
    : lines_(stream, kMaxLeafLineLength), name_(std::move(name)), checkRanges_(checkRanges), units_(units) {
    std::string header;
    if (!nextLine(header)) refuse("no header line of field names", lineNumber_);
    // Spreadsheets that save "CSV UTF-8" put a byte-order mark first.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (header.starts_with(kByteOrderMark)) header.erase(0, kByteOrderMark.size());
    for (std::string_view field : fields(header)) {
        const ParameterInfo* info = findParameter(field);
        const CanopyParameterInfo* canopy = canopies && !info ? findCanopyParameter(field) : nullptr;
        if (!info && !canopy)
            refuse(unknownParameterText(field, "field") +
                       (canopies ? "; or a canopy's: " + canopyFieldList() : std::string()),
                   lineNumber_);
        // Table rows are compared rather than spellings, so two names leading to the same
        // parameter would clash too.
        if ((info && std::find(columns_.begin(), columns_.end(), info) != columns_.end()) ||
            (canopy && std::find(canopyColumns_.begin(), canopyColumns_.end(), canopy) != canopyColumns_.end()))
            refuse("field " + std::string(field) + " appears twice", lineNumber_);
        // Both lists grow together, one entry of the pair null, so index k means the same column
        // in either list and in a line's values.
        columns_.push_back(info);
        canopyColumns_.push_back(canopy);
    }
}

std::string_view LeafTableReader::columnName(std::size_t k) const {
    return columns_[k] ? columns_[k]->field : canopyColumns_[k]->field;
}

namespace {

constexpr UnitsHints kUnitsHints{"--units field", "--units model"};

}  // namespace

void LeafTableReader::refuse(const std::string& what, std::size_t lineNumber) const {
    throw LeafTableError{name_ + " line " + std::to_string(lineNumber) + ": " + what, {name_, lineNumber, ""}};
}

bool LeafTableReader::nextLine(std::string& line) {
    for (;;) {
        BoundedLineReader::Result read = lines_.next(line);
        if (read == BoundedLineReader::Result::End) break;
        ++lineNumber_;
        if (read == BoundedLineReader::Result::TooLong)
            throw LeafTableError{
                couldNotReadMessage(name_, tooLongLineReason(lineNumber_, kMaxLeafLineLength)), {name_, 0, ""},
                true};
        if (!trimmed(line).empty()) return true;
    }
    // End may also follow a read error; without this test a table cut short by one would pass for
    // a complete one.
    if (lines_.stream().bad())
        throw LeafTableError{couldNotReadMessage(name_, "the file could not be read"), {name_, 0, ""}, true};
    return false;
}

LeafParameters LeafTableReader::parseLeaf(const LeafTableLine& line) const {
    LeafParameters leaf;
    // With no canopy to fill, canopy columns are still parsed and range-checked, then dropped.
    parseRow(line, leaf, nullptr);
    return leaf;
}

LeafTableReader::LeafInCanopy LeafTableReader::parseCanopy(const LeafTableLine& line) const {
    LeafInCanopy row;
    parseRow(line, row.leaf, &row.canopy);
    return row;
}

void LeafTableReader::parseRow(const LeafTableLine& line, LeafParameters& leaf, CanopyParameters* canopy) const {
    std::vector<std::string_view> values = fields(line.text);
    // The first field left without a value is named: with four fields and three values that is
    // columnName(3), the fourth.
    if (values.size() < columns_.size())
        refuse(std::to_string(values.size()) + " values for the " +
               std::to_string(columns_.size()) + " fields of the header (none for " +
               std::string(columnName(values.size())) + ")",
               line.number);
    if (values.size() > columns_.size()) {
        std::size_t extra = values.size() - columns_.size();
        refuse(std::to_string(values.size()) + " values for the " +
                   std::to_string(columns_.size()) + " fields of the header (" +
                   (extra == 1 ? std::string("one") : std::to_string(extra)) + " too many after " +
                   std::string(columnName(columns_.size() - 1)) + ")",
               line.number);
    }
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        double value;
        if (!parseNumber(values[k], value))
            refuse("field " + std::string(columnName(k)) + ": " + quotedInput(values[k]) +
                       " is not a number",
                   line.number);
        if (const CanopyParameterInfo* row = canopyColumns_[k]) {
            if (checkRanges_ && !inRange(*row, value))
                refuse(rangeMessage(*row, value) + " (--no-range-check accepts it)", line.number);
            if (canopy) canopy->*row->member = value;
            continue;
        }
        const ParameterInfo& info = *columns_[k];
        const auto parameter = static_cast<std::size_t>(&info - kParameterTable.data());
        // Far above any leaf is also beyond the range: refused alone.
        if (checkRanges_ && units_ == ContentUnits::Field)
            if (auto implausible = implausibleContent(parameter, value, units_, kUnitsHints))
                refuse(*implausible, line.number);
        // The range is tested on the converted value, whereas the plausibility test above needs
        // the value as given.
        value = modelValue(parameter, value, units_);
        if (checkRanges_ && !inRange(info, value))
            refuse(rangeMessage(info, value) + " (--no-range-check accepts it)", line.number);
        leaf.*info.member = value;
    }
}

// leaves[k] must be the parsed lines[k], since the index found among the leaves picks the line
// number reported.
std::optional<LeafTableError> LeafTableReader::implausibleColumn(std::span<const LeafTableLine> lines,
                                                                 std::span<const LeafParameters> leaves) const {
    if (!checkRanges_) return std::nullopt;
    for (const ParameterInfo* info : columns_) {
        if (!info) continue;  // a canopy's column
        const auto parameter = static_cast<std::size_t>(info - kParameterTable.data());
        std::optional<std::size_t> first;  // the first leaf no leaf is like
        bool plausible = false;
        for (std::size_t k = 0; k < leaves.size() && !plausible; ++k) {
            // The leaves are already in model units; converting back lets the test and its message
            // speak in the units of the file.
            const double given = givenValue(parameter, leaves[k].*info->member, units_);
            if (given == 0) continue;
            if (implausibleContent(parameter, given, units_, kUnitsHints)) {
                if (!first) first = k;
            } else {
                plausible = true;
            }
        }
        // One plausible value clears the column: for implausible, 0, plausible, first is 0, but
        // the third leaf ends the loop and nothing is reported. A column of zeros leaves first
        // empty and passes as well.
        if (first && !plausible) {
            const double given = givenValue(parameter, leaves[*first].*info->member, units_);
            return LeafTableError{name_ + " line " + std::to_string(lines[*first].number) + ": " +
                                      *implausibleContent(parameter, given, units_, kUnitsHints),
                                  {name_, lines[*first].number, std::string(info->field)}};
        }
    }
    return std::nullopt;
}

// The list grows but does not shrink, so entries from the returned count on may hold lines of an
// earlier call.
std::size_t LeafTableReader::readLines(std::size_t count, std::vector<LeafTableLine>& lines) {
    if (lines.size() < count) lines.resize(count);
    std::size_t n = 0;
    while (n < count && nextLine(lines[n].text)) lines[n++].number = lineNumber_;
    return n;
}

void LeafTableReader::readChunk(std::size_t count, std::vector<LeafParameters>& leaves) {
    leaves.clear();
    LeafTableLine line;
    // The count is tested first: asking nextLine with the chunk already full would take a line
    // from the stream and lose it.
    while (leaves.size() < count && nextLine(line.text)) {
        line.number = lineNumber_;
        leaves.push_back(parseLeaf(line));
    }
}

}  // namespace foliara
