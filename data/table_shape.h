#pragma once
// What a table of results holds, for every writer alike (data/table_writer.h):
// rows (leaves, fitted spectra), each with one value in every column and
// with a spectrum of every quantity over the spectral axis. The shape says
// it once, with the units and long names a self-describing file carries;
// a chunk of rows hands the values over as the front end computed them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/band_set.h"
#include "model/field_units.h"
#include "model/leaf_parameters.h"

namespace foliara {

// A global attribute of a file: name and text.
using TableAttribute = std::pair<std::string, std::string>;

enum class ColumnKind {
    Number,   // a double
    Integer,  // a whole number, handed over as a double
    Text,
    // Cells carried from an input table: stored as numbers where every cell
    // of the column reads as one (an empty cell is NaN), as text otherwise.
    Cells,
};

struct TableColumn {
    std::string name;  // as a header names it; a self-describing file may adapt it to its rules
    std::string unit;  // as the CF conventions write it ("1" for none); "" for a text
    std::string longName;
    ColumnKind kind = ColumnKind::Number;
    // A text table writes a number with at most this many significant
    // digits; 0: the shortest text that reads back to the same double.
    int textDigits = 0;
};

// A quantity given over the whole spectral axis in each row.
struct SpectralQuantity {
    std::string name;        // "reflectance"
    std::string textPrefix;  // "R_": a text table's columns are R_<label>
    std::string longName;
};

// Where the spectra's values lie: the model's wavelengths, or any other set
// of positions with a coordinate each.
struct SpectralAxis {
    std::string dimension;  // "wavelength"
    std::string unit;       // "nm"
    std::string longName;
    std::string standardName;
    std::vector<double> coordinates;  // one per position
    std::vector<std::string> labels;  // one per position, after a quantity's textPrefix
    bool integerCoordinates = false;  // stored as whole numbers
    // Where the coordinate variable's name differs from the dimension's.
    std::string coordinateName = {};
    // The labels stored as a text variable of this name over the axis ("" not at all).
    std::string labelVariable = {};
    // More values over the axis, beside its coordinates: a band's FWHM.
    struct Variable {
        std::string name, unit, longName;
        std::vector<double> values;
    };
    std::vector<Variable> variables = {};
    std::size_t size() const { return coordinates.size(); }
};

// The type of the spectra's values: doubles, or floats (each value rounded
// to the nearest, half the size). Columns stay doubles.
enum class SpectrumValues { Double, Float };

struct TableShape {
    std::string rowDimension;  // "leaf", "spectrum"
    std::vector<TableColumn> columns;
    std::vector<SpectralQuantity> quantities;  // none for a table of columns alone
    SpectralAxis axis;
    SpectrumValues values = SpectrumValues::Double;
    // The columns of a text table, in its order, where they differ from
    // `columns` (indices into it); empty for all of them in their order.
    std::vector<std::size_t> textColumns;
    // The count of rows when known ahead: a format that states it first
    // (.npy) needs it where the file cannot be rewritten at the end.
    std::optional<std::size_t> rows;

    std::size_t valueColumns() const;  // Number and Integer columns
    std::size_t textCells() const;     // Text and Cells columns
    // The spectra's values in one row: quantities * axis positions.
    std::size_t spectrumValuesPerRow() const { return quantities.size() * axis.size(); }
};

// Rows [0, rows) of a table: the value columns' values row after row
// (rows * valueColumns(), in the order of `columns`), the text columns' cells
// the same way, and the spectra, quantity after quantity within a row (as
// the batch engine computes them), in the type the shape says.
struct TableChunk {
    std::size_t rows = 0;
    const double* values = nullptr;
    const std::string* texts = nullptr;
    const double* doubles = nullptr;  // SpectrumValues::Double
    const float* floats = nullptr;    // SpectrumValues::Float
    // Rows a writer already formatted with formatRow (rows of them), or empty.
    std::span<const std::string> formatted;
};

// The global attributes that a table of this program carries, "title" and
// then `attributes` (where it came from, how it was made), after the
// conventions it follows.
struct TableMetadata {
    std::string title;
    std::vector<TableAttribute> attributes;
};

// The model's 421 wavelengths, 400 to 2500 nm.
SpectralAxis wavelengthAxis();

// The bands of a band set: dimension band, coordinate center_nm, labels the
// bands' names (a text table's R_<band>), stored as band_name, and fwhm_nm.
SpectralAxis bandAxis(const BandSet& bands);

// The global attributes that say where a table's bands come from.
std::vector<TableAttribute> bandAttributes(const BandSet& bands);

// A table of simulated leaves: the nine parameters, then infinite
// reflectance, reflectance and transmittance over the axis; the contents'
// units those of `units`.
TableShape simulatedLeafShape(SpectralAxis axis = wavelengthAxis(),
                              SpectrumValues values = SpectrumValues::Double,
                              ContentUnits units = ContentUnits::Model);

// The nine parameters of each leaf (in model units) as the value columns of
// simulatedLeafShape, in `units`.
void parameterValues(std::span<const LeafParameters> leaves, double* values,
                     ContentUnits units = ContentUnits::Model);

}  // namespace foliara
