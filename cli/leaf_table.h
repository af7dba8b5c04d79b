#pragma once
// A table of leaves in CSV: a header of LeafParameters field names (any
// subset, in any order; a missing field takes its default) and one leaf per
// line. Read a chunk at a time, so that any number of leaves fits in memory,
// and a line at most kMaxLeafLineLength long, so that a file without line
// ends (a device, old Mac line ends) is refused instead of read whole.

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "data/bounded_line.h"
#include "model/leaf_parameters.h"

namespace foliara::cli {

// A line of nine numbers of kMaxNumberLength characters is a tenth of it.
inline constexpr std::size_t kMaxLeafLineLength = 1 << 15;

// A refused table: the message names the file, the line and the field.
// unreadable: the file could not be read as text at all (a read error, an
// overlong line), rather than holding a bad value.
struct LeafTableError {
    std::string message;
    bool unreadable = false;
};

class LeafTableReader {
public:
    // Reads the header; throws LeafTableError. name is used in messages.
    LeafTableReader(std::istream& stream, std::string name, bool checkRanges);

    // Replaces leaves by up to `count` leaves; an empty vector at the end of
    // the table. Throws LeafTableError at the first bad line. Blank lines are
    // skipped.
    void readChunk(std::size_t count, std::vector<LeafParameters>& leaves);

    // Bytes consumed so far, for a progress bar.
    std::size_t bytesRead() const { return lines_.bytesRead(); }

private:
    bool nextLine(std::string& line);
    LeafParameters parseLeaf(const std::string& line) const;
    [[noreturn]] void refuse(const std::string& what) const;

    BoundedLineReader lines_;
    std::string name_;
    bool checkRanges_;
    std::vector<const ParameterInfo*> columns_;
    std::size_t lineNumber_ = 0;
};

}  // namespace foliara::cli
