#pragma once
// A table of leaves in CSV: a header of LeafParameters field names (any
// subset, in any order; a missing field takes its default) and one leaf per
// line. Read a chunk at a time, so that any number of leaves fits in memory,
// and a line at most kMaxLeafLineLength long, so that a file without line
// ends (a device, old Mac line ends) is refused instead of read whole.

#include <cstddef>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/bounded_line.h"
#include "model/error.h"
#include "model/field_units.h"
#include "model/canopy/canopy_parameters.h"
#include "model/leaf_parameters.h"

namespace foliara {

// A line of nine numbers of kMaxNumberLength characters is a tenth of it.
inline constexpr std::size_t kMaxLeafLineLength = 1 << 15;

// A refused table: the message names the file, the line and the field. Of
// the kind File where the file could not be read as text at all (a read
// error, an overlong line), rather than holding a bad value.
struct LeafTableError : Error {
    LeafTableError(const std::string& message, ErrorPlace place, bool unreadable = false)
        : Error(fileOrRefused(unreadable), message, std::move(place)) {}
};

// One non-blank line of the table, not yet parsed, and its number in the file.
struct LeafTableLine {
    std::string text;
    std::size_t number = 0;
};

class LeafTableReader {
public:
    // Reads the header; throws LeafTableError. name is used in messages.
    // Its values are in `units`; the leaves read are in model units.
    // With `canopies`, the header may name the canopy's parameters too
    // (kCanopyParameterTable), and parseCanopy reads both.
    LeafTableReader(std::istream& stream, std::string name, bool checkRanges,
                    ContentUnits units = ContentUnits::Model, bool canopies = false);
    ContentUnits units() const { return units_; }

    // Replaces leaves by up to `count` leaves; an empty vector at the end of
    // the table. Throws LeafTableError at the first bad line. Blank lines are
    // skipped.
    void readChunk(std::size_t count, std::vector<LeafParameters>& leaves);

    // The same in two steps, so that the lines can be parsed on other threads:
    // up to `count` lines into lines[0..n) (their strings are reused), n the
    // result, 0 at the end of the table; then each line by parseLeaf, which
    // only reads the reader and may run on several threads at once.
    std::size_t readLines(std::size_t count, std::vector<LeafTableLine>& lines);
    LeafParameters parseLeaf(const LeafTableLine& line) const;
    // A leaf and its canopy, each field the header does not name at its default.
    struct LeafInCanopy {
        LeafParameters leaf;
        CanopyParameters canopy;
    };
    LeafInCanopy parseCanopy(const LeafTableLine& line) const;

    // Where ranges are checked, the first of these parsed lines whose
    // content no leaf holds in the units given, when every non-zero value of
    // that column among them is such: a column in other units. A single
    // value is not enough, since a lookup table sampled over a valid range
    // holds some near 0 (a content far above any leaf's is outside the
    // range, and refused line by line).
    std::optional<LeafTableError> implausibleColumn(std::span<const LeafTableLine> lines,
                                                    std::span<const LeafParameters> leaves) const;

    // Bytes consumed so far, for a progress bar.
    std::size_t bytesRead() const { return lines_.bytesRead(); }

private:
    bool nextLine(std::string& line);
    [[noreturn]] void refuse(const std::string& what, std::size_t lineNumber) const;
    void parseRow(const LeafTableLine& line, LeafParameters& leaf, CanopyParameters* canopy) const;
    std::string_view columnName(std::size_t k) const;

    BoundedLineReader lines_;
    std::string name_;
    bool checkRanges_;
    ContentUnits units_;
    // One of the two for each column: the leaf's row or the canopy's.
    std::vector<const ParameterInfo*> columns_;
    std::vector<const CanopyParameterInfo*> canopyColumns_;
    std::size_t lineNumber_ = 0;
};

}  // namespace foliara
