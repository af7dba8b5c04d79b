#pragma once
// A table of columns alone (numbers, whole numbers, texts) over one unlimited
// dimension as a netCDF-4 file: doubles, integers or netCDF strings, each
// with its units and long_name, and the global attributes. The rows are
// gathered as they come and the file is written whole at the end, beside
// its target, then put in place (data/replacement_file.h): a column carried
// from an input table is stored as numbers only if every cell is one.
//
// netCDF names begin with a letter or an underscore and hold no '/' nor
// control characters: a column named otherwise is stored under a name made
// of its own, numbered where it would meet another's, and keeps its name in
// long_name.

#include <string>
#include <vector>

#include "data/output_file.h"
#include "data/table_writer.h"

namespace foliara {

class NetcdfColumnFile : public TableWriter {
public:
    NetcdfColumnFile() = default;
    NetcdfColumnFile(const NetcdfColumnFile&) = delete;
    NetcdfColumnFile& operator=(const NetcdfColumnFile&) = delete;
    ~NetcdfColumnFile() override;  // an unwritten file is removed, the target untouched

    // Checks that path may be replaced and makes the file beside it; false
    // with error() saying why. The shape has no quantities.
    bool open(const std::string& path, const TableShape& shape,
              const TableMetadata& metadata) override;
    bool append(const TableChunk& chunk) override;
    // Writes the columns and puts the file in place.
    bool commit() override;
    void abandon() override;
    std::string error() const override { return error_; }

private:
    bool fail(const std::string& reason);

    TableShape shape_;
    TableMetadata metadata_;
    std::vector<std::vector<double>> values_;     // each value column's
    std::vector<std::vector<std::string>> texts_;  // each text column's
    std::string target_;
    TemporaryFile temporary_;
    std::string error_;
};

}  // namespace foliara
