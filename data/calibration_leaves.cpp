/*
 * Turns a contents table into measured leaves. The header line is read first and fixes where the
 * file, group and content cells sit; the rows are then split, checked, converted to the model's
 * units and joined with the spectrum their file cell names. Positions found in the header are used
 * to index the later rows, so a row with fewer cells than the header is refused before it is
 * indexed. A failure ends the whole read with a CalibrationLeavesError, and no partial list is
 * returned.
 */
#include "data/calibration_leaves.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "data/bounded_line.h"
#include "text/number_text.h"
#include "text/quoted_input.h"
#include "text/trimmed_text.h"

namespace foliara {
namespace {

// Comma-separated cells; a cell in double quotes may hold commas, and ""
// inside it is one quote.
std::vector<std::string> cellsOf(std::string_view line) {
    // Starting with one empty cell keeps cells.back() valid from the first character on. Two
    // commas outside quotes make three cells, so a,,b has an empty one in the middle.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        char c = line[k];
        if (quoted) {
            if (c != '"') cells.back() += c;
            else if (k + 1 < line.size() && line[k + 1] == '"') cells.back() += '"', ++k;
            else quoted = false;
        } else if (c == '"' && trimmed(cells.back()).empty()) {
            // Blanks before the opening quote are dropped, which is why the test trims what was
            // gathered so far. A quote after other text stays a plain character: 5"x is read as
            // 5"x.
            cells.back().clear();
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    for (std::string& cell : cells) cell = std::string(trimmed(cell));
    return cells;
}

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// The pairs hold the parameter first and its column second, the reverse of the order in
// ContentColumn.
ContentsTableOptions::ContentsTableOptions() {
    for (const ContentColumn& c : kContentColumns) columns.emplace_back(c.parameter, c.column);
}

std::vector<MeasuredLeaf> readCalibrationLeaves(const std::string& contentsPath,
                                                const std::vector<std::string>& only,
                                                const ContentsTableOptions& options) {
    std::ifstream stream(contentsPath);
    // With an error code the directory test cannot throw a filesystem error. The test is needed
    // because opening a directory for reading can succeed on Linux.
    std::error_code ignored;
    if (!stream.is_open() || std::filesystem::is_directory(contentsPath, ignored))
        throw CalibrationLeavesError{"Could not Open File " + contentsPath, true};
    BoundedLineReader reader(stream, kMaxSpectrumLineLength);
    std::string line;
    std::size_t lineNumber = 1;
    if (reader.next(line) != BoundedLineReader::Result::Line)
        throw CalibrationLeavesError{contentsPath + ": no header line"};
    const std::vector<std::string> header = cellsOf(line);
    // The match is exact, and of two columns with the same name the first one is taken.
    auto columnOf = [&](const std::string& name, const std::string& role) {
        auto found = std::find(header.begin(), header.end(), name);
        if (found == header.end()) {
            std::string names;
            for (const std::string& h : header) names += (names.empty() ? "" : ", ") + terminalText(h);
            throw CalibrationLeavesError{contentsPath + ": no column " + quotedInput(name) + " (" + role +
                                         "); the header has " + names};
        }
        return static_cast<std::size_t>(found - header.begin());
    };
    const std::size_t fileColumn = columnOf(options.fileColumn, "the leaf's spectrum file");
    const std::size_t groupColumn = columnOf(options.groupColumn, "the group a leaf is held out with");
    std::vector<std::pair<std::size_t, std::size_t>> contents;  // parameter index, column
    for (const auto& [field, column] : options.columns) {
        const ParameterInfo* info = findParameter(field);
        if (info == nullptr)
            throw CalibrationLeavesError{"unknown parameter " + quotedInput(field) + " (one of " + fieldList() + ")"};
        // The pointer less the start of the table is the parameter's index, the one that
        // options.units and leaf.measured are addressed with below.
        contents.emplace_back(static_cast<std::size_t>(info - kParameterTable.data()), columnOf(column, field));
    }
    const std::filesystem::path folder = std::filesystem::path(contentsPath).parent_path();
    std::vector<MeasuredLeaf> leaves;
    std::vector<bool> found(only.size(), false);
    for (BoundedLineReader::Result r; (r = reader.next(line)) != BoundedLineReader::Result::End;) {
        ++lineNumber;
        if (r == BoundedLineReader::Result::TooLong)
            throw CalibrationLeavesError{contentsPath + ": " + tooLongLineReason(lineNumber, reader.maxLength())};
        if (trimmed(line).empty()) continue;
        std::vector<std::string> cells = cellsOf(line);
        const std::string where = contentsPath + " line " + std::to_string(lineNumber);
        if (cells.size() < header.size())
            throw CalibrationLeavesError{where + ": " + std::to_string(cells.size()) + " cells for " +
                                         std::to_string(header.size()) + " columns"};
        const std::string& file = cells[fileColumn];
        if (file.empty()) throw CalibrationLeavesError{where + ", column " + options.fileColumn + ": empty"};
        if (!only.empty()) {
            // Only the last part of each path is compared, so "spectra/a.csv" in only selects a
            // row whose file is "set1/a.csv". Rows not selected are skipped before their contents
            // are parsed, so a bad content cell there refuses nothing.
            auto match = std::find_if(only.begin(), only.end(), [&](const std::string& o) { return baseName(o) == baseName(file); });
            if (match == only.end()) continue;
            found[static_cast<std::size_t>(match - only.begin())] = true;
        }
        MeasuredLeaf leaf;
        leaf.group = cells[groupColumn];
        // Set by a cell that holds a number, 0 included: a measured zero counts as a content, an
        // empty cell does not.
        bool any = false;
        for (const auto& [k, column] : contents) {
            const std::string& cell = cells[column];
            if (cell.empty()) continue;
            double value;
            if (!parseNumber(cell, value) || !std::isfinite(value) || value < 0)
                throw CalibrationLeavesError{where + ", column " + terminalText(header[column]) + ": " + quotedInput(cell) +
                                             " is not a content (a number, 0 or more)"};
            // A leaf's measured content is never taken on trust of its unit:
            // a calibration on contents ten thousand times off learns nothing.
            if (auto implausible = implausibleContent(k, value, options.units[k], options.unitsHints))
                throw CalibrationLeavesError{where + ", column " + terminalText(header[column]) + ": " + *implausible};
            // Converted after the plausibility test, which takes the value in the unit of its
            // column.
            leaf.measured[k] = modelValue(k, value, options.units[k]);
            any = true;
        }
        if (!any) {
            std::string names;
            for (const auto& [k, column] : contents) names += (names.empty() ? "" : ", ") + header[column];
            throw CalibrationLeavesError{where + " (" + terminalText(file) + "): no content measured: the columns " + names +
                                         " are all empty"};
        }
        // Relative names start from the table's folder; an absolute name in the cell replaces that
        // folder.
        std::string path = (folder / file).string();
        // Rethrown as this reader's own error type, so a caller has one type to catch; whether it
        // was a file error is carried over.
        try {
            leaf.spectrum = readMeasuredSpectrum(path, options.read);
        } catch (const MeasuredSpectrumError& e) {
            // The spectrum's name comes from the table: its bytes are the file's, escaped.
            throw CalibrationLeavesError{terminalText(e.what()), e.kind() == ErrorKind::File};
        }
        leaves.push_back(std::move(leaf));
    }
    // The loop also ends with End on a read error, so without this test a table cut short would
    // pass as complete.
    if (stream.bad()) throw CalibrationLeavesError{"Could not Read File " + contentsPath, true};
    for (std::size_t k = 0; k < only.size(); ++k)
        if (!found[k])
            throw CalibrationLeavesError{only[k] + ": no row of " + contentsPath + " names it in column " +
                                         options.fileColumn};
    return leaves;
}

}  // namespace foliara
