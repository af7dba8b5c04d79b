/*
 * Writes a coefficient set to a folder and reads its calibration back: cell diameter, structure
 * prior, bounds word and model error, one small text file for each. The text functions and the
 * readers must agree on headers, row order and cell counts, so a change to one needs the same
 * change to the other. Writing reports failure as a returned message, while reading throws
 * SetCalibrationError. A calibration file that is not there is no error and leaves its part at the
 * default. The set compiled into the program comes from calibratedSet instead.
 */
#include "data/coefficient_set.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/coefficient_files.h"
#include "data/coefficient_spectra.h"
#include "data/file_messages.h"
#include "data/output_file.h"
#include "data/tables/calibrated_tables.h"
#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara {
namespace {

constexpr const char* kModelErrorHeader =
    "wavelength_nm,sigma_reflectance,sigma_transmittance,correlation_length_reflectance_nm,"
    "correlation_length_transmittance_nm";

// An empty folder name stands for the current folder.
std::string joined(const std::string& directory, const std::string& name) {
    return (std::filesystem::path(directory.empty() ? "." : directory) / name).string();
}

// The message of a failure, or nothing.
std::optional<std::string> writeFile(const std::string& path, const std::string& text) {
    // The write counts as done once commit succeeds; a failed write and a failed commit give the
    // same message.
    OutputFile file;
    if (!file.open(path)) return couldNotOpenMessage(path);
    if (!file.write(text) || !file.commit()) return couldNotWriteMessage(path);
    return std::nullopt;
}

// Plain commas, with no quoting. An empty line gives no cells at all, and an empty cell after a
// last comma is not counted: "a,b," gives two.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    for (std::string cell; std::getline(stream, cell, ',');) cells.push_back(cell);
    return cells;
}

std::string structurePriorHeader() {
    std::string header = "term,mean";
    for (const StructureTerm& term : kStructureTerms) header += "," + std::string(term.name);
    return header;
}

// True when the symmetric matrix has a Cholesky factor: every pivot positive.
bool positiveDefinite(std::array<double, kStructureTermCount * kStructureTermCount> a) {
    // Works in place on its own copy and reads just the diagonal and what lies below it, so
    // symmetry has to be checked separately. For rows 1,2 and 2,1 the first pivot is 1, the factor
    // below it 2, and the second pivot 1 - 2*2 = -3: not positive definite.
    constexpr std::size_t m = kStructureTermCount;
    for (std::size_t j = 0; j < m; ++j) {
        double pivot = a[j * m + j];
        for (std::size_t k = 0; k < j; ++k) pivot -= a[j * m + k] * a[j * m + k];
        // Written as a negation so that a pivot that is not a number fails too. It also keeps the
        // square root and the division below away from zero and negative values.
        if (!(pivot > 0)) return false;
        a[j * m + j] = std::sqrt(pivot);
        for (std::size_t i = j + 1; i < m; ++i) {
            double sum = a[i * m + j];
            for (std::size_t k = 0; k < j; ++k) sum -= a[i * m + k] * a[j * m + k];
            a[i * m + j] = sum / a[j * m + j];
        }
    }
    return true;
}

// Expects an open file at its start: the header, one row for each term in the order of
// kStructureTerms, then the weight row. The prior is returned, and marked present, once the whole
// matrix has passed its checks.
StructurePrior readStructurePrior(const std::string& path, std::ifstream& file) {
    StructurePrior prior;
    constexpr std::size_t m = kStructureTermCount;
    std::string line;
    if (!std::getline(file, line) || line != structurePriorHeader())
        throw SetCalibrationError{path + " line 1: expected the header " + structurePriorHeader()};
    auto numberAt = [&](const std::string& where, const std::string& column, const std::string& cell) {
        double value = 0;
        if (!parseNumber(cell, value) || !std::isfinite(value))
            throw SetCalibrationError{where + ", column " + column + ": " + quotedInput(cell) + " is not a number"};
        return value;
    };
    // One pass more than there are terms: the last, t == m, reads the weight row. Row t stands on
    // line t + 2, since lines count from 1 and the header is the first.
    for (std::size_t t = 0; t <= m; ++t) {
        const std::string where = path + " line " + std::to_string(t + 2);
        const std::string name = t < m ? std::string(kStructureTerms[t].name) : "weight";
        if (!std::getline(file, line)) throw SetCalibrationError{where + ": missing (the row of " + name + ")"};
        std::vector<std::string> cells = split(line);
        if (cells.empty() || cells[0] != name) throw SetCalibrationError{where + ": expected the row of " + name};
        if (t == m) {
            if (cells.size() != 2) throw SetCalibrationError{where + ": expected weight,VALUE"};
            // The weight stands in the second cell, under the header's mean column, hence the
            // column name in the message.
            prior.weight = numberAt(where, "mean", cells[1]);
            if (prior.weight < 0) throw SetCalibrationError{where + ": the weight must be 0 or more"};
            continue;
        }
        // The term's name, its mean and m covariances make m + 2 cells.
        if (cells.size() != m + 2) throw SetCalibrationError{where + ": expected " + std::to_string(m + 2) + " cells"};
        prior.mean[t] = numberAt(where, "mean", cells[1]);
        for (std::size_t c = 0; c < m; ++c)
            prior.covariance[t * m + c] = numberAt(where, std::string(kStructureTerms[c].name), cells[c + 2]);
    }
    // Compares each pair below the diagonal with its mirror, exactly. That suits files from
    // structurePriorText, where equal values are written as equal text. It comes before
    // positiveDefinite, which would not notice a difference above the diagonal.
    for (std::size_t a = 0; a < m; ++a)
        for (std::size_t b = 0; b < a; ++b)
            if (prior.covariance[a * m + b] != prior.covariance[b * m + a])
                throw SetCalibrationError{path + ": the covariance is not symmetric (rows " + std::to_string(a + 2) +
                                          " and " + std::to_string(b + 2) + ")"};
    if (!positiveDefinite(prior.covariance))
        throw SetCalibrationError{path + ": the covariance is not positive definite"};
    prior.present = true;
    return prior;
}

}  // namespace

// The counterpart of readStructurePrior: header, term rows, then the weight. It does not look at
// prior.present; the caller decides whether there is a prior to write.
std::string structurePriorText(const StructurePrior& prior) {
    constexpr std::size_t m = kStructureTermCount;
    std::string text = structurePriorHeader() + "\n";
    for (std::size_t t = 0; t < m; ++t) {
        text += std::string(kStructureTerms[t].name) + "," + shortestText(prior.mean[t]);
        for (std::size_t c = 0; c < m; ++c) text += "," + shortestText(prior.covariance[t * m + c]);
        text += "\n";
    }
    return text + "weight," + shortestText(prior.weight) + "\n";
}

// One number a line with no wavelength, as readCoefficientFile expects: a number's position gives
// its wavelength.
std::string coefficientText(const SampleArray& spectrum) {
    std::string text;
    for (int i = 0; i < kSampleCount; ++i) text += shortestText(spectrum[i]) + '\n';
    return text;
}

// The two correlation lengths belong to the whole spectrum and are repeated in each row, which
// keeps the table rectangular.
std::string modelErrorText(const ModelErrorSpectrum& error) {
    std::string text = std::string(kModelErrorHeader) + "\n";
    for (int i = 0; i < kSampleCount; ++i)
        text += std::to_string(wavelengthOf(i)) + "," + shortestText(error.reflectance[i]) + "," +
                shortestText(error.transmittance[i]) + "," + shortestText(error.correlationReflectance) + "," +
                shortestText(error.correlationTransmittance) + "\n";
    return text;
}

// Differs from the default names in CoefficientPaths, so tables in field units are not picked up
// as coefficients in model units.
std::string fieldUnitFileName(const SpectrumInfo& spectrum) { return std::string(spectrum.name) + ".field.dat"; }

// Judges the folder by the first spectrum alone: a refusal needs its default file to be absent and
// its field-unit file to be there. If both exist, nothing is refused. A lookup that fails counts
// as absent, because the error code overload does not throw.
std::optional<std::string> fieldUnitTablesRefusal(const std::string& directory) {
    std::error_code ignored;
    const CoefficientPaths names;
    const SpectrumInfo& first = kSpectrumTable.front();
    if (std::filesystem::exists(joined(directory, names.*first.path), ignored) ||
        !std::filesystem::exists(joined(directory, fieldUnitFileName(first)), ignored))
        return std::nullopt;
    return (directory.empty() ? std::string(".") : directory) + " holds tables in field units (" +
           fieldUnitFileName(first) +
           ", ...), per µg/cm² and g/cm² for other tools; coefficients are read per mg/m² and g/m²: write "
           "them with foliara-cli tables without --units field";
}

namespace {

// The factor that takes a spectrum per model unit of its content to one per
// unit of `units`: that unit's model units (1 for albino, which has none).
double perUnitFactor(const SpectrumInfo& info, ContentUnits units) {
    // Goes from the spectrum to the absorber that uses it, and from the absorber's weight member
    // to the parameter's index, which unitFactor needs.
    for (const Absorber& absorber : kAbsorbers) {
        if (absorber.spectrum != info.spectrum) continue;
        for (std::size_t k = 0; k < kParameterCount; ++k)
            if (kParameterTable[k].member == absorber.weight) return unitFactor(k, units);
    }
    return 1;
}

}  // namespace

// Gathers the names and texts first and then writes them in order. The first failure ends the
// writing with its message, and files written before it stay in the folder.
std::optional<std::string> writeCoefficientSet(const std::string& directory, const CoefficientSpectra& spectra,
                                               const SetCalibration& calibration,
                                               const std::vector<std::pair<std::string, std::string>>& extra,
                                               ContentUnits units) {
    std::error_code ignored;  // a folder that cannot be made fails at the first file
    std::filesystem::create_directories(directory.empty() ? "." : directory, ignored);
    std::vector<std::pair<std::string, std::string>> files;
    const CoefficientPaths names;
    for (const SpectrumInfo& info : kSpectrumTable) {
        if (units == ContentUnits::Model) {
            files.emplace_back(names.*info.path, coefficientText(spectra.*info.spectrum));
            continue;
        }
        SampleArray perFieldUnit = spectra.*info.spectrum;
        // A coefficient per unit of content grows with the size of the unit. As 1 µg/cm² is 10
        // mg/m², a coefficient of 0.02 per mg/m² becomes 0.2 per µg/cm².
        for (double& value : perFieldUnit) value *= perUnitFactor(info, units);
        files.emplace_back(fieldUnitFileName(info), coefficientText(perFieldUnit));
    }
    // The optional parts get a file just when the calibration has them, matching
    // readSetCalibration, where a file that cannot be opened means the part is not set.
    if (calibration.cellDiameter) files.emplace_back(kCellDiameterFile, shortestText(*calibration.cellDiameter) + "\n");
    if (calibration.modelError.present) files.emplace_back(kModelErrorFile, modelErrorText(calibration.modelError));
    if (calibration.prior.present) files.emplace_back(kStructurePriorFile, structurePriorText(calibration.prior));
    if (calibration.physicalBounds) files.emplace_back(kBoundsFile, "physical\n");
    files.insert(files.end(), extra.begin(), extra.end());
    for (const auto& [name, text] : files) {
        if (auto failed = writeFile(joined(directory, name), text)) return failed;
    }
    return std::nullopt;
}

// The four files are independent of one another, but a malformed one throws and so discards what
// was read before it.
SetCalibration readSetCalibration(const std::string& directory) {
    SetCalibration calibration;
    std::string diameterPath = joined(directory, kCellDiameterFile);
    std::ifstream diameter(diameterPath);
    if (diameter.is_open()) {
        std::string word, more;
        double value;
        diameter >> word;
        // parseNumber comes first because value has no initial value of its own. The last test
        // tries to read a second word, so "30 40" is refused instead of being taken as 30.
        if (!parseNumber(word, value) || !(value > 0) || !std::isfinite(value) || (diameter >> more))
            throw SetCalibrationError{diameterPath + ": expected one cell diameter in micrometres, a positive number"};
        calibration.cellDiameter = value;
    }
    const std::string priorPath = joined(directory, kStructurePriorFile);
    std::ifstream prior(priorPath);
    if (prior.is_open()) calibration.prior = readStructurePrior(priorPath, prior);
    const std::string boundsPath = joined(directory, kBoundsFile);
    std::ifstream bounds(boundsPath);
    if (bounds.is_open()) {
        std::string word, more;
        bounds >> word;
        // writeCoefficientSet writes the word physical or no file; valid is accepted as the
        // explicit form of the other choice.
        if ((word != "physical" && word != "valid") || (bounds >> more))
            throw SetCalibrationError{boundsPath + ": expected one word, physical or valid (where the set's fits are sought)"};
        calibration.physicalBounds = word == "physical";
    }
    std::string errorPath = joined(directory, kModelErrorFile);
    std::ifstream error(errorPath);
    // The model error comes last, so this early return skips no other part.
    if (!error.is_open()) return calibration;
    std::string line;
    if (!std::getline(error, line) || line != kModelErrorHeader)
        throw SetCalibrationError{errorPath + " line 1: expected the header " + std::string(kModelErrorHeader)};
    ModelErrorSpectrum& m = calibration.modelError;
    const char* columns[] = {"wavelength_nm", "sigma_reflectance", "sigma_transmittance",
                             "correlation_length_reflectance_nm", "correlation_length_transmittance_nm"};
    for (int i = 0; i < kSampleCount; ++i) {
        std::string where = errorPath + " line " + std::to_string(i + 2);
        if (!std::getline(error, line)) throw SetCalibrationError{where + ": missing (it needs 421 rows, 400 to 2500 nm)"};
        std::vector<std::string> cells = split(line);
        if (cells.size() != 5) throw SetCalibrationError{where + ": expected 5 cells"};
        double v[5];
        for (int c = 0; c < 5; ++c)
            if (!parseNumber(cells[static_cast<std::size_t>(c)], v[c]) || !std::isfinite(v[c]) || v[c] < 0)
                throw SetCalibrationError{where + ", column " + columns[c] + ": " +
                                          quotedInput(cells[static_cast<std::size_t>(c)]) +
                                          " is not a number, 0 or more"};
        if (v[0] != wavelengthOf(i))
            throw SetCalibrationError{where + ", column wavelength_nm: expected " + std::to_string(wavelengthOf(i))};
        m.reflectance[static_cast<std::size_t>(i)] = v[1];
        m.transmittance[static_cast<std::size_t>(i)] = v[2];
        // Overwritten row by row, so the lengths of the last row are the ones kept.
        m.correlationReflectance = v[3];
        m.correlationTransmittance = v[4];
    }
    // Set after the last row, when both sigma spectra are filled over the whole grid.
    m.present = true;
    return calibration;
}

const CoefficientSet& calibratedSet() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The language makes this initialisation happen once even when several threads call at the
    // same time.
    static const CoefficientSet set = [] {
        CoefficientSet made;
        made.spectra.pigment = calibratedPigmentTable;
        made.spectra.water = calibratedWaterTable;
        made.spectra.albino = calibratedAlbinoTable;
        made.spectra.ligcell = calibratedLigcellTable;
        made.spectra.protein = calibratedProteinTable;
        made.calibration.cellDiameter = calibratedCellDiameter;
        ModelErrorSpectrum& error = made.calibration.modelError;
        error.reflectance = calibratedSigmaReflectance;
        error.transmittance = calibratedSigmaTransmittance;
        error.correlationReflectance = calibratedCorrelationLengthReflectance;
        error.correlationTransmittance = calibratedCorrelationLengthTransmittance;
        // The present flags must be set by hand here: writeCoefficientSet leaves out a model error
        // or a prior whose flag is not set.
        error.present = true;
        StructurePrior& prior = made.calibration.prior;
        prior.mean = calibratedPriorMean;
        prior.covariance = calibratedPriorCovariance;
        prior.weight = calibratedPriorWeight;
        prior.present = true;
        made.calibration.physicalBounds = calibratedPhysicalBounds;
        return made;
    }();
    return set;
}

}  // namespace foliara
