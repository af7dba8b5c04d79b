#pragma once
// A table of 1-D columns over one unlimited dimension as a netCDF-4 file:
// numbers as doubles or integers, texts as netCDF strings, each with its
// attributes (units, long_name), and global attributes. The file is written
// beside its target and put in place whole (data/replacement_file.h).

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "data/netcdf_table.h"

namespace foliara {

struct NetcdfColumn {
    std::string name;
    std::variant<std::vector<double>, std::vector<std::int32_t>, std::vector<std::string>> values;
    std::vector<TableAttribute> attributes;
};

class NetcdfColumnFile {
public:
    NetcdfColumnFile() = default;
    NetcdfColumnFile(const NetcdfColumnFile&) = delete;
    NetcdfColumnFile& operator=(const NetcdfColumnFile&) = delete;
    ~NetcdfColumnFile();  // an unwritten file is removed, the target untouched

    // Checks that path may be replaced and makes the file beside it; false
    // with error() saying why.
    bool open(const std::string& path);
    // Writes the columns, all of one length, over `dimension` and puts the
    // file in place; false on any error, the target then left as it was.
    bool write(const std::string& dimension, const std::vector<NetcdfColumn>& columns,
               const std::vector<TableAttribute>& attributes);

    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& reason);
    std::string target_;
    std::string temporary_;
    std::string error_;
};

}  // namespace foliara
