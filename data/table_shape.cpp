/*
 * Describes tables to their writers: the spectral axis, the columns, the quantities and the
 * attributes of the bands. An axis comes from wavelengthAxis or bandAxis and is moved into the
 * shape that simulatedLeafShape builds; parameterValues then fills the buffer for that shape's
 * columns. Both loop over kParameterTable in the same order and need the same units, or the
 * numbers would not match their headers.
 */
#include "data/table_shape.h"

#include <algorithm>

#include "model/batch_engine.h"
#include "model/wavelength_grid.h"

namespace foliara {
namespace {

bool holdsText(const TableColumn& column) {
    return column.kind == ColumnKind::Text || column.kind == ColumnKind::Cells;
}

// In the batch engine's order of quantities.
const SpectralQuantity kSimulatedQuantities[] = {
    {"infinite_reflectance", "Rinf_", "infinite reflectance"},
    {"reflectance", "R_", "leaf reflectance"},
    {"transmittance", "T_", "leaf transmittance"},
};
// Catches a quantity added on one side only; it compares the counts, so the order must still be
// kept by hand.
static_assert(std::size(kSimulatedQuantities) == kBatchQuantities);

}  // namespace

std::size_t TableShape::valueColumns() const {
    return static_cast<std::size_t>(
        std::count_if(columns.begin(), columns.end(), [](const TableColumn& c) { return !holdsText(c); }));
}

// The complement of valueColumns, so each column falls into exactly one of a chunk's two arrays,
// values or texts.
std::size_t TableShape::textCells() const { return columns.size() - valueColumns(); }

SpectralAxis wavelengthAxis() {
    SpectralAxis axis{"wavelength", "nm", "wavelength", "radiation_wavelength", {}, {}, true};
    for (int i = 0; i < kSampleCount; ++i) {
        axis.coordinates.push_back(wavelengthOf(i));
        axis.labels.push_back(std::to_string(wavelengthOf(i)));
    }
    return axis;
}

SpectralAxis bandAxis(const BandSet& bands) {
    SpectralAxis axis{"band", "nm", "band centre (response-weighted mean wavelength)", "", {}, {}, false};
    axis.coordinateName = "center_nm";
    axis.labelVariable = "band_name";
    SpectralAxis::Variable fwhm{"fwhm_nm", "nm", "band full width at half maximum", {}};
    // One entry per band goes into coordinates, labels and widths alike, so index i means the same
    // band in all three.
    for (const Band& band : bands.bands) {
        axis.coordinates.push_back(band.centerNm);
        axis.labels.push_back(band.name);
        fwhm.values.push_back(band.fwhmNm);
    }
    axis.variables.push_back(std::move(fwhm));
    return axis;
}

std::vector<TableAttribute> bandAttributes(const BandSet& bands) {
    // Indexed by the numeric value of bands.shape, so the texts must stay in the order of its
    // enumerators.
    static constexpr const char* kShapes[] = {"grid", "Gaussian responses from centres and widths",
                                              "tabulated responses", "point samples"};
    return {{"band_source", bands.source}, {"band_response", kShapes[static_cast<int>(bands.shape)]}};
}

TableShape simulatedLeafShape(SpectralAxis axis, SpectrumValues values, ContentUnits units) {
    TableShape shape;
    shape.rowDimension = "leaf";
    for (std::size_t k = 0; k < kParameterCount; ++k)
        shape.columns.push_back({std::string(kParameterTable[k].field), unitText(k, units),
                                 std::string(kParameterTable[k].longName), ColumnKind::Number});
    shape.quantities.assign(std::begin(kSimulatedQuantities), std::end(kSimulatedQuantities));
    shape.axis = std::move(axis);
    shape.values = values;
    return shape;
}

// The caller provides room for leaves.size() * kParameterCount doubles. They are written leaf
// after leaf: with nine parameters, parameter 3 of leaf 2 lands at index 2 * 9 + 3 = 21.
void parameterValues(std::span<const LeafParameters> leaves, double* values, ContentUnits units) {
    for (const LeafParameters& leaf : leaves)
        for (std::size_t k = 0; k < kParameterCount; ++k)
            *values++ = givenValue(k, leaf.*kParameterTable[k].member, units);
}

}  // namespace foliara
