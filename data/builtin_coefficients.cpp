#include "data/builtin_coefficients.h"

#include <algorithm>

#include "data/builtin_tables.h"

namespace foliara {
namespace {

template <std::size_t N>
void copyTable(const std::array<double, N>& table, SampleArray& spectrum) {
    static_assert(N <= kSampleCount);
    spectrum.fill(0.0);
    std::copy(table.begin(), table.end(), spectrum.begin());
}

}  // namespace

void loadBuiltinSpectra(CoefficientSpectra& spectra) {
    copyTable(data::pigmentTable, spectra.pigment);
    copyTable(data::albinoTable, spectra.albino);
    copyTable(data::waterTable, spectra.water);
    copyTable(data::ligcellTable, spectra.ligcell);
    copyTable(data::proteinTable, spectra.protein);
}

}  // namespace foliara
