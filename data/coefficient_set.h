#pragma once
// A coefficient set on disk: the five coefficient files, and beside them,
// when a calibration made the set, the cell diameter it was calibrated with
// (cell_diameter.dat, one number) and the model's error spectrum
// (model_error.csv: wavelength_nm, sigma_reflectance, sigma_transmittance,
// correlation_length_reflectance_nm, correlation_length_transmittance_nm,
// the last two the same on every row); the structure prior learned with it
// (structure_prior.csv); and where its fits are best sought within the
// physical domain, bounds.txt holding the word physical.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/coefficient_spectra.h"
#include "model/absorption_coefficients.h"
#include "model/field_units.h"
#include "model/error.h"
#include "model/model_error.h"
#include "model/structure_prior.h"

namespace foliara {

inline constexpr const char* kCellDiameterFile = "cell_diameter.dat";
inline constexpr const char* kModelErrorFile = "model_error.csv";
inline constexpr const char* kStructurePriorFile = "structure_prior.csv";
inline constexpr const char* kBoundsFile = "bounds.txt";

// What a calibration adds to the five spectra.
struct SetCalibration {
    std::optional<double> cellDiameter;
    ModelErrorSpectrum modelError;  // present == false: none
    StructurePrior prior;           // present == false: none
    // Its fits are sought within the physical domain unless told otherwise;
    // false: within the valid ranges.
    bool physicalBounds = false;
};

// One number a line, in the shortest text that reads back to the same double.
std::string coefficientText(const SampleArray& spectrum);

// model_error.csv's text.
std::string modelErrorText(const ModelErrorSpectrum& error);

// structure_prior.csv's text: a row per term (its name, mean and row of the
// covariance), then the weight.
std::string structurePriorText(const StructurePrior& prior);

// Writes the five files (and, where given, the calibration's files and
// `extra` files: name, text) into directory, made if missing. Returns the
// message of the first file that could not be written, or nothing. In field
// units each spectrum is per unit of its content in field units (per µg/cm²,
// per g/cm²: the model's per mg/m² and per g/m² times the unit's factor),
// for other tools, under the names of fieldUnitFileName, which --coefficients
// does not read.
std::optional<std::string> writeCoefficientSet(const std::string& directory, const CoefficientSpectra& spectra,
                                               const SetCalibration& calibration = {},
                                               const std::vector<std::pair<std::string, std::string>>& extra = {},
                                               ContentUnits units = ContentUnits::Model);

// "pigment.field.dat": a spectrum's file in field units.
std::string fieldUnitFileName(const SpectrumInfo& spectrum);

// A folder of tables in field units read as coefficients: the refusal,
// naming the folder and the way to the model's units; nothing for another.
std::optional<std::string> fieldUnitTablesRefusal(const std::string& directory);

// What a coefficient folder holds beside the five files: nothing where the
// files are absent. Throws SetCalibrationError for a file that is there but
// refused, naming it, the line and the column.
struct SetCalibrationError : Error {
    explicit SetCalibrationError(const std::string& message) : Error(ErrorKind::Refused, message) {}
};
SetCalibration readSetCalibration(const std::string& directory);

// The set shipped with FOLIARA under kCalibratedSetName.
inline constexpr const char* kCalibratedSetName = "calibrated";
struct CoefficientSet {
    CoefficientSpectra spectra;
    SetCalibration calibration;
};
const CoefficientSet& calibratedSet();

}  // namespace foliara
