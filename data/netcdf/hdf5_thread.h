#pragma once
// What HDF5, under netCDF-4, needs from each thread that uses it.

namespace foliara {

// Called first on every thread that calls netCDF or HDF5:
// - HDF5 prints its error stacks on the standard error unless told not to,
//   and is told per thread; the writers report failures in their own words.
// - A file whose close fails (its metadata cannot be written to a full disk)
//   stays open in HDF5 with a handle that HDF5's clean-up at the process's
//   exit then crashes on. That clean-up only closes what is still open, and
//   every file this program writes has been closed or abandoned by then, so
//   it is turned off (where this is the first use of HDF5 in the process).
void prepareHdf5ForThisThread();

}  // namespace foliara
