// The netCDF format: a table of numbers streams, compressed on all cores
// (data/netcdf/netcdf_table.h); a table with texts is gathered and written whole
// at the end (data/netcdf/netcdf_columns.h).

#include <memory>

#include "data/netcdf/netcdf_columns.h"
#include "data/netcdf/netcdf_table.h"

namespace foliara {
namespace {

class NetcdfWriter : public TableWriter {
public:
    explicit NetcdfWriter(TableWriterOptions options) : options_(options) {}

    bool open(const std::string& path, const TableShape& shape,
              const TableMetadata& metadata) override {
        if (NetcdfTable::streams(shape)) table_ = std::make_unique<NetcdfTable>(options_.threads);
        else table_ = std::make_unique<NetcdfColumnFile>();
        return table_->open(path, shape, metadata);
    }
    bool append(const TableChunk& chunk) override { return table_ && table_->append(chunk); }
    bool commit() override { return table_ && table_->commit(); }
    void abandon() override {
        if (table_) table_->abandon();
    }
    std::string error() const override { return table_ ? table_->error() : std::string(); }

private:
    TableWriterOptions options_;
    std::unique_ptr<TableWriter> table_;
};

}  // namespace

std::unique_ptr<TableWriter> makeNetcdfWriter(TableWriterOptions options) {
    return std::make_unique<NetcdfWriter>(options);
}

}  // namespace foliara
