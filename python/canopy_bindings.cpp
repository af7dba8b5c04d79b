// foliara.canopy: one canopy of the model's leaves over a soil, as
// foliara-cli canopy computes it, its options through the settings layer.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/canopy_soil.h"
#include "data/soil_file.h"
#include "data/unknown_parameter.h"
#include "model/batch_engine.h"
#include "model/canopy/canopy_batch.h"
#include "model/canopy/canopy_quantities.h"
#include "model/leaf_optics.h"
#include "python/band_bindings.h"
#include "python/module_arguments.h"
#include "python/option_keywords.h"
#include "settings/canopy_settings_from.h"

namespace py = pybind11;

namespace foliara {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Each keyword goes to the canopy's parameter of that name, or to the leaf's.
void setParameters(const py::kwargs& parameters, LeafParameters& leaf, CanopyParameters& canopy) {
    // Fields that no keyword names keep the values the two structs were constructed with.
    for (auto [key, value] : parameters) {
        const std::string name = key.cast<std::string>();
        const double number = parameterValue(name, value);
        // The canopy is asked first, so a name known to both would set the canopy's field and
        // leave the leaf's alone. canopyTableOf gives the canopy the same precedence.
        if (setCanopyParameter(name, number, canopy)) continue;
        const ParameterInfo* info = findParameter(name);
        if (!info)
            throw py::value_error(unknownParameterText(name) + "; the canopy's: " + canopyFieldList());
        leaf.*info->member = number;
    }
}

// With a null set the samples are copied unchanged, kSampleCount of them; with a set the result
// has one value a band.
py::array_t<double> arrayOf(const SampleArray& values, const BandSet* bands) {
    if (!bands) {
        py::array_t<double> out(kSampleCount);
        std::copy(values.begin(), values.end(), out.mutable_data());
        return out;
    }
    // The array must be sized before apply is called, since apply writes its values through a bare
    // pointer.
    py::array_t<double> out(static_cast<py::ssize_t>(bands->size()));
    bands->apply(values.data(), out.mutable_data());
    return out;
}

// Resolves the bands, sorts the keywords into leaf and canopy, checks them, and then computes
// soil, leaf and canopy in turn. Bands are applied to the finished spectra, so the computation
// itself runs on the model's samples whatever bands are asked for.
py::dict canopy(const py::object& coefficients, bool checkRanges, const py::object& leafAngles,
                const py::object& hotSpotRule, const py::object& soil, const py::object& bands,
                const py::object& wavelength, const py::object& fwhm, const py::kwargs& parameters) {
    const std::shared_ptr<const BandSet> set = simulatedBands(bands, wavelength, fwhm);
    LeafParameters leaf;
    CanopyParameters canopy;
    setParameters(parameters, leaf, canopy);
    // A soil given as data cannot pass as an option, so the record gets None for it and the data
    // is handled where the ground is made.
    const OptionRecord record = recordOf({{Option::LeafAngles, leafAngles},
                                          {Option::HotSpotRule, hotSpotRule},
                                          {Option::Soil, isPath(soil) ? soil : py::none()}});
    const CanopySettings settings = canopySettingsFrom(record);
    // This check runs whatever check_ranges says: that switch lifts the range limits below, not
    // the refusals.
    if (auto refusal = canopyRefusal(canopy, settings)) throw py::value_error(canopyRefusalText(*refusal));
    if (checkRanges) {
        // The leaf is tested before the canopy, and only the first violation is reported.
        std::optional<std::string> violation = firstRangeViolation(leaf);
        if (!violation) violation = firstCanopyRangeViolation(canopy, settings);
        if (violation) throw py::value_error(*violation + " (check_ranges=False accepts it)");
    }
    // No soil and a soil file both go through the record; anything else is read as numbers by
    // soilOfArray and then brightened with this canopy's parameters. Paths must be recognised
    // first, or a file name would be taken for an array.
    const SampleArray ground = soil.is_none() || isPath(soil) ? canopySoil(soilFileFrom(record), canopy)
                                                              : brightenedSoil(soilOfArray(soil), canopy);
    // The leaf is computed once; its reflectance and transmittance feed the canopy and are also
    // returned as R and T.
    const LeafSpectra leafSpectra = computeLeafSpectra(leaf, spectraOf(coefficients));
    const CanopySpectra spectra =
        computeCanopySpectra(leafSpectra.reflectance, leafSpectra.transmittance, ground, canopy, settings);

    py::dict result;
    // With bands the dict has "band", "wavelength" and "fwhm"; without them it has just
    // "wavelength", as integers in nm. Code that reads the result cannot count on "band" being
    // there.
    if (set) {
        py::dict named = bandDict(*set);
        result["band"] = named["band"];
        result["wavelength"] = named["center_nm"];
        result["fwhm"] = named["fwhm_nm"];
    } else {
        py::array_t<int> nm(kSampleCount);
        for (int i = 0; i < kSampleCount; ++i) nm.mutable_data()[i] = wavelengthOf(i);
        result["wavelength"] = nm;
    }
    result["R"] = arrayOf(leafSpectra.reflectance, set.get());
    result["T"] = arrayOf(leafSpectra.transmittance, set.get());
    result["soil"] = arrayOf(ground, set.get());
    for (const CanopyQuantity& quantity : kCanopyQuantities)
        result[quantity.name] = arrayOf(spectra.*quantity.spectrum, set.get());
    // These entries are stored as they are and are not passed through the bands.
    result["tss"] = spectra.tss;
    result["too"] = spectra.too;
    result["tsstoo"] = spectra.tsstoo;
    result["fCover"] = spectra.fCover;
    result["absorbedPar"] = spectra.absorbedPar;
    return result;
}

// The quantities of each canopy of a batch: those over the soil, as batch --canopy writes them.
constexpr const char* kBatchQuantities[] = {"rsot", "rdot", "rsdt", "rddt", "rtoc"};

using CanopyMember = const SampleArray CanopySpectra::*;
// Taken from the list of names, so a quantity added there widens the result's second axis by
// itself. The order of the names is the order along that axis.
constexpr std::size_t kBatchQuantityCount = std::size(kBatchQuantities);

// The members of kBatchQuantities, found once.
const std::array<CanopyMember, kBatchQuantityCount>& batchMembers() {
    // A static local is initialised once, even when several threads arrive together. Each name in
    // kBatchQuantities has to occur in kCanopyQuantities: one without a match would keep the null
    // member pointer it starts with.
    static const auto members = [] {
        std::array<CanopyMember, kBatchQuantityCount> found{};
        for (std::size_t q = 0; q < kBatchQuantityCount; ++q)
            for (const CanopyQuantity& quantity : kCanopyQuantities)
                if (std::string_view(quantity.name) == kBatchQuantities[q]) found[q] = quantity.spectrum;
        return found;
    }();
    return members;
}

// A table of canopies: a mapping of field name (the leaf's or the canopy's)
// to 1-D arrays, or a 2-D array whose columns are FIELDS then CANOPY_FIELDS.
void canopyTableOf(const py::object& table, std::vector<LeafParameters>& leaves,
                   std::vector<CanopyParameters>& canopies) {
    // Anything with keys() counts as a mapping, so a pandas DataFrame works as well as a dict. An
    // empty mapping leaves both vectors empty, and the batch then has no canopies.
    if (py::hasattr(table, "keys")) {
        bool first = true;
        for (py::handle key : table.attr("keys")()) {
            const std::string name = py::str(key).cast<std::string>();
            Array column = table[key].cast<Array>();
            // A single number is refused here, not spread over the rows as a single fwhm is.
            if (column.ndim() != 1) throw py::value_error("table[\"" + name + "\"] must be one-dimensional");
            const auto count = static_cast<std::size_t>(column.size());
            // The first column sets the number of canopies, and both vectors are sized together so
            // that index k means the same canopy in each. Later columns must match: 3 values
            // followed by a column of 2 raises the error below.
            if (first) leaves.resize(count), canopies.resize(count);
            first = false;
            if (count != leaves.size())
                throw py::value_error("table[\"" + name + "\"] has " + std::to_string(count) +
                                      " values, the columns before it " + std::to_string(leaves.size()));
            const ParameterInfo* leafInfo = findParameter(name);
            const CanopyParameterInfo* canopyInfo = findCanopyParameter(name);
            if (!leafInfo && !canopyInfo)
                throw py::value_error(unknownParameterText(name) + "; the canopy's: " + canopyFieldList());
            // Columns are written field by field, so fields without a column keep their initial
            // values in every canopy.
            for (std::size_t k = 0; k < count; ++k) {
                if (canopyInfo) canopies[k].*canopyInfo->member = column.data()[k];
                else leaves[k].*leafInfo->member = column.data()[k];
            }
        }
        return;
    }
    // The array type asks for contiguous, row-major doubles, so a slice or a transposed array is
    // copied into that form. The running pointer below depends on it.
    Array rows = table.cast<Array>();
    const auto columns = static_cast<py::ssize_t>(kParameterCount + kCanopyParameterCount);
    if (rows.ndim() != 2 || rows.shape(1) != columns)
        throw py::value_error("a table array of canopies must have two dimensions and " + std::to_string(columns) +
                              " columns: " + fieldList() + ", then " + canopyFieldList());
    leaves.resize(static_cast<std::size_t>(rows.shape(0)));
    canopies.resize(leaves.size());
    const double* values = rows.data();
    for (std::size_t k = 0; k < leaves.size(); ++k) {
        // The pointer moves on by one for each field and is not reset between rows. The two loops
        // together must therefore use up exactly one row, the leaf's fields first and the canopy's
        // after them, in the order of the tables.
        for (const ParameterInfo& info : kParameterTable) leaves[k].*info.member = *values++;
        for (const CanopyParameterInfo& info : kCanopyParameterTable) canopies[k].*info.member = *values++;
    }
}

// Checks the whole table and makes the soils first, then computes with the lock released. A bad
// row thus stops the call before the spectra are computed.
py::array_t<double> canopyBatch(const py::object& table, const py::object& coefficients, bool checkRanges,
                                const py::object& threads, const py::object& leafAngles,
                                const py::object& hotSpotRule, const py::object& soil, const py::object& bands,
                                const py::object& wavelength, const py::object& fwhm) {
    const std::shared_ptr<const BandSet> set = simulatedBands(bands, wavelength, fwhm);
    std::vector<LeafParameters> leaves;
    std::vector<CanopyParameters> canopies;
    canopyTableOf(table, leaves, canopies);
    const OptionRecord record = recordOf({{Option::LeafAngles, leafAngles},
                                          {Option::HotSpotRule, hotSpotRule},
                                          {Option::Soil, isPath(soil) ? soil : py::none()}});
    const CanopySettings settings = canopySettingsFrom(record);
    const int threadCount = threadsArgument(threads);
    // The soil is read once for the batch, and each canopy then brightens its own copy; without
    // soil= this stays empty and canopySoil makes the ground from the canopy's parameters.
    std::optional<SampleArray> measured;
    if (isPath(soil)) measured = readSoilSpectrum(soilFileFrom(record));
    else if (!soil.is_none()) measured = soilOfArray(soil);
    std::vector<SampleArray> soils(leaves.size());
    for (std::size_t k = 0; k < leaves.size(); ++k) {
        // The prefix tells which row failed, counted from 0 as Python does: the third row reads
        // "canopy 2: ".
        const std::string where = "canopy " + std::to_string(k) + ": ";
        if (auto refusal = canopyRefusal(canopies[k], settings))
            throw py::value_error(where + canopyRefusalText(*refusal));
        if (checkRanges) {
            std::optional<std::string> violation = firstRangeViolation(leaves[k]);
            if (!violation) violation = firstCanopyRangeViolation(canopies[k], settings);
            if (violation) throw py::value_error(where + *violation + " (check_ranges=False accepts it)");
        }
        // An error from making the soil does not know the row, so it is caught and raised again as
        // ValueError with the prefix.
        try {
            soils[k] = measured ? brightenedSoil(*measured, canopies[k]) : canopySoil("", canopies[k]);
        } catch (const Error& refused) {
            throw py::value_error(where + refused.what());
        }
    }
    const std::size_t positions = set ? set->size() : static_cast<std::size_t>(kSampleCount);
    constexpr std::size_t quantities = kBatchQuantityCount;
    const std::array<CanopyMember, kBatchQuantityCount>& members = batchMembers();
    // The axes are canopy, quantity and position, where a position is a band or, without bands, a
    // sample.
    py::array_t<double> results({static_cast<py::ssize_t>(leaves.size()), static_cast<py::ssize_t>(quantities),
                                 static_cast<py::ssize_t>(positions)});
    // The pointer is taken while the lock is held, because the callback below must not touch the
    // Python array object.
    double* out = results.mutable_data();
    // The engine is built before the lock is released, since spectraOf reads a Python object.
    BatchEngine engine(spectraOf(coefficients));
    {
        py::gil_scoped_release unlocked;
        // Holds kBatchValuesPerLeaf numbers a leaf. The engine must have filled it before
        // computeCanopies reads it, so the two calls cannot be interleaved.
        std::vector<double> leafSpectra(leaves.size() * kBatchValuesPerLeaf);
        engine.compute(leaves, leafSpectra.data(), threadCount);
        computeCanopies(leafSpectra.data(), canopies, soils, settings, threadCount,
                        [&](std::size_t k, const CanopySpectra& spectra) {
                            for (std::size_t q = 0; q < quantities; ++q) {
                                const SampleArray& values = spectra.*members[q];
                                // Row-major offset: with 10 bands and 5 quantities, canopy 2 and
                                // quantity 3 start at (2 * 5 + 3) * 10 = 130 and fill 130 to 139.
                                // Different k and q give ranges that do not overlap, so the order
                                // in which canopies finish does not matter.
                                double* row = out + (k * quantities + q) * positions;
                                if (set) set->apply(values.data(), row);
                                else std::copy(values.begin(), values.end(), row);
                            }
                        });
    }
    return results;
}

}  // namespace

// Accepts a str or an object with __fspath__, such as pathlib.Path. Other values are left for the
// callers to read as numbers.
bool isPath(const py::object& value) { return py::isinstance<py::str>(value) || py::hasattr(value, "__fspath__"); }

// Both forms end in soilFromArrays: a mapping brings its own wavelengths, while a bare array is
// taken to lie on the model's grid and must have its exact length.
SampleArray soilOfArray(const py::object& soil) {
    if (py::hasattr(soil, "keys")) {
        if (!soil.contains("wavelength") || !soil.contains("reflectance"))
            throw py::value_error("soil= as a mapping needs \"wavelength\" (nm) and \"reflectance\"");
        // Both arrays are kept in named variables because the call below receives bare pointers
        // into them, and they must live until it returns.
        Array nm = soil["wavelength"].cast<Array>(), r = soil["reflectance"].cast<Array>();
        return soilFromArrays({nm.data(), static_cast<std::size_t>(nm.size())},
                              {r.data(), static_cast<std::size_t>(r.size())}, "soil");
    }
    Array values = soil.cast<Array>();
    if (values.ndim() != 1 || values.size() != kSampleCount)
        throw py::value_error("soil= as an array is one reflectance a wavelength of WAVELENGTHS (" +
                              std::to_string(kSampleCount) + "), not " + std::to_string(values.size()) +
                              " values; give {\"wavelength\": ..., \"reflectance\": ...} for others");
    std::vector<double> nm(kSampleCount);
    // Writes out the model's wavelengths so that the bare array can take the same route as a
    // mapping.
    for (int i = 0; i < kSampleCount; ++i) nm[static_cast<std::size_t>(i)] = wavelengthOf(i);
    return soilFromArrays(nm, {values.data(), static_cast<std::size_t>(kSampleCount)}, "soil");
}

void addCanopyFunctions(py::module_& m) {
    addParameterTable(m, kCanopyParameterTable, "CANOPY_");
    // The C++ function ends in py::kwargs, so a keyword not listed here arrives as a parameter and
    // is looked up by setParameters. An option added to this list takes its name away from the
    // parameters.
    m.def("canopy", &canopy, py::kw_only(), py::arg("coefficients") = py::none(), py::arg("check_ranges") = true,
          py::arg("leaf_angles") = py::none(), py::arg("hot_spot_rule") = py::none(), py::arg("soil") = py::none(),
          py::arg("bands") = py::none(), py::arg("wavelength") = py::none(), py::arg("fwhm") = py::none(),
          "canopy(**parameters, ...): one canopy of the model's leaves over a soil, as foliara-cli canopy.");
    // There is no catch-all here: parameters come through table, and a misspelt keyword raises
    // TypeError. As in canopy, the names must stay in the order of the C++ parameters.
    m.def("canopy_batch", &canopyBatch, py::arg("table"), py::kw_only(), py::arg("coefficients") = py::none(),
          py::arg("check_ranges") = true, py::arg("threads") = py::none(), py::arg("leaf_angles") = py::none(),
          py::arg("hot_spot_rule") = py::none(), py::arg("soil") = py::none(), py::arg("bands") = py::none(),
          py::arg("wavelength") = py::none(), py::arg("fwhm") = py::none(),
          "Many canopies, as foliara-cli batch --canopy: an array (canopies, 5, samples) of rsot, rdot, "
          "rsdt, rddt and rtoc.");
}

}  // namespace foliara
