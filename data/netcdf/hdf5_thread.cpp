/*
 * Turns off HDF5's exit clean-up once per process and its error printing per thread.
 */
#include "data/netcdf/hdf5_thread.h"

#include <hdf5.h>

#include <mutex>

namespace foliara {

void prepareHdf5ForThisThread() {
    static std::once_flag atExit;
    std::call_once(atExit, [] { H5dont_atexit(); });
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

}  // namespace foliara
