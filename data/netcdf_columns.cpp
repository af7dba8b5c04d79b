/*
 * Writes a whole table of equally long columns, of doubles, 32-bit integers or texts, as a
 * netCDF-4 file in one call. open settles the target and a temporary path; write fills the
 * temporary file, closes it and renames it over the target, so a failure on the way leaves the
 * previous file as it was. A non-empty temporary_ marks a table as open: failure and success both
 * clear it, so each write needs its own open.
 */
#include "data/netcdf_columns.h"

#include <netcdf.h>

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "data/replacement_file.h"

namespace foliara {
namespace {

std::size_t lengthOf(const NetcdfColumn& column) {
    return std::visit([](const auto& values) { return values.size(); }, column.values);
}

nc_type typeOf(const NetcdfColumn& column) {
    // In the order of the variant's alternatives, whose index picks the type: texts, index 2, give
    // NC_STRING.
    constexpr nc_type kTypes[] = {NC_DOUBLE, NC_INT, NC_STRING};
    return kTypes[column.values.index()];
}

int putValues(int nc, int id, const NetcdfColumn& column) {
    // The count is explicit because the unlimited dimension has length 0 until values arrive;
    // writing 5 values extends it to 5.
    const std::size_t start = 0, count = lengthOf(column);
    if (count == 0) return NC_NOERR;
    if (const auto* numbers = std::get_if<std::vector<double>>(&column.values))
        return nc_put_vara_double(nc, id, &start, &count, numbers->data());
    if (const auto* integers = std::get_if<std::vector<std::int32_t>>(&column.values))
        return nc_put_vara_int(nc, id, &start, &count, integers->data());
    // Borrowed pointers: the column's strings must stay unchanged until the call returns.
    std::vector<const char*> texts;
    for (const std::string& text : std::get<std::vector<std::string>>(column.values))
        texts.push_back(text.c_str());
    return nc_put_vara_string(nc, id, &start, &count, texts.data());
}

int putText(int nc, int variable, const TableAttribute& attribute) {
    return nc_put_att_text(nc, variable, attribute.first.c_str(), attribute.second.size(),
                           attribute.second.c_str());
}

// NC_NOERR, or the first failure of netCDF while laying out and filling the file.
int writeColumns(int nc, const std::string& dimension, const std::vector<NetcdfColumn>& columns,
                 const std::vector<TableAttribute>& attributes, std::string& failedName) {
    // status keeps the first failure: every later step runs only while it is NC_NOERR.
    int dim = -1;
    int status = nc_def_dim(nc, dimension.c_str(), NC_UNLIMITED, &dim);
    std::vector<int> ids;
    for (std::size_t k = 0; k < columns.size() && status == NC_NOERR; ++k) {
        int id = -1;
        status = nc_def_var(nc, columns[k].name.c_str(), typeOf(columns[k]), 1, &dim, &id);
        for (const TableAttribute& attribute : columns[k].attributes)
            if (status == NC_NOERR) status = putText(nc, id, attribute);
        if (status != NC_NOERR) failedName = columns[k].name;
        // Pushed for every column, so that ids[k] belongs to columns[k] below.
        ids.push_back(id);
    }
    for (const TableAttribute& attribute : attributes)
        if (status == NC_NOERR) status = putText(nc, NC_GLOBAL, attribute);
    if (status == NC_NOERR) status = nc_enddef(nc);
    for (std::size_t k = 0; k < columns.size() && status == NC_NOERR; ++k)
        status = putValues(nc, ids[k], columns[k]);
    return status;
}

}  // namespace

NetcdfColumnFile::~NetcdfColumnFile() {
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

bool NetcdfColumnFile::fail(const std::string& reason) {
    error_ = reason;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    return false;
}

bool NetcdfColumnFile::open(const std::string& path) {
    // Drops the temporary file of an earlier open that was never written, and its error.
    fail("");
    if (std::string reason = prepareReplacement(path, target_, temporary_); !reason.empty())
        return fail(reason);
    return true;
}

bool NetcdfColumnFile::write(const std::string& dimension, const std::vector<NetcdfColumn>& columns,
                             const std::vector<TableAttribute>& attributes) {
    if (temporary_.empty()) return false;
    // All columns share one dimension, hence one length; checked only in builds with assertions.
    assert(std::all_of(columns.begin(), columns.end(), [&](const NetcdfColumn& column) {
        return lengthOf(column) == lengthOf(columns.front());
    }));
    int nc = -1;
    int status = nc_create(temporary_.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc);
    if (status != NC_NOERR) return fail(nc_strerror(status));
    std::string failedName;
    status = writeColumns(nc, dimension, columns, attributes, failedName);
    // Closed even after a failure, to release the handle; an earlier error takes precedence over
    // the one from closing.
    int closed = nc_close(nc);
    if (status == NC_NOERR) status = closed;
    if (status != NC_NOERR)
        return fail(failedName.empty() ? nc_strerror(status)
                                       : "column " + failedName + ": " + nc_strerror(status));
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail("cannot put the file in place");
    // The file now bears the target's name, so the destructor has nothing to remove.
    temporary_.clear();
    return true;
}

}  // namespace foliara
