// foliara.canopy: one canopy of the model's leaves over a soil, as
// foliara-cli canopy computes it, its options through the settings layer.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

#include "data/canopy_soil.h"
#include "data/soil_file.h"
#include "data/unknown_parameter.h"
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

bool isPath(const py::object& value) { return py::isinstance<py::str>(value) || py::hasattr(value, "__fspath__"); }

// A soil given as an array: 421 reflectances on WAVELENGTHS, or a mapping of
// "wavelength" (nm) and "reflectance", both read as a soil file is.
SampleArray soilOfArray(const py::object& soil) {
    if (py::hasattr(soil, "keys")) {
        if (!soil.contains("wavelength") || !soil.contains("reflectance"))
            throw py::value_error("soil= as a mapping needs \"wavelength\" (nm) and \"reflectance\"");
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
    for (int i = 0; i < kSampleCount; ++i) nm[static_cast<std::size_t>(i)] = wavelengthOf(i);
    return soilFromArrays(nm, {values.data(), static_cast<std::size_t>(kSampleCount)}, "soil");
}

// Each keyword goes to the canopy's parameter of that name, or to the leaf's.
void setParameters(const py::kwargs& parameters, LeafParameters& leaf, CanopyParameters& canopy) {
    for (auto [key, value] : parameters) {
        const std::string name = key.cast<std::string>();
        const double number = parameterValue(name, value);
        if (setCanopyParameter(name, number, canopy)) continue;
        const ParameterInfo* info = findParameter(name);
        if (!info)
            throw py::value_error(unknownParameterText(name) + "; the canopy's: " + canopyFieldList());
        leaf.*info->member = number;
    }
}

py::array_t<double> arrayOf(const SampleArray& values, const BandSet* bands) {
    if (!bands) {
        py::array_t<double> out(kSampleCount);
        std::copy(values.begin(), values.end(), out.mutable_data());
        return out;
    }
    py::array_t<double> out(static_cast<py::ssize_t>(bands->size()));
    bands->apply(values.data(), out.mutable_data());
    return out;
}

py::dict canopy(const py::object& coefficients, bool checkRanges, const py::object& leafAngles,
                const py::object& hotSpotRule, const py::object& soil, const py::object& bands,
                const py::object& wavelength, const py::object& fwhm, const py::kwargs& parameters) {
    const std::shared_ptr<const BandSet> set = simulatedBands(bands, wavelength, fwhm);
    LeafParameters leaf;
    CanopyParameters canopy;
    setParameters(parameters, leaf, canopy);
    const OptionRecord record = recordOf({{Option::LeafAngles, leafAngles},
                                          {Option::HotSpotRule, hotSpotRule},
                                          {Option::Soil, isPath(soil) ? soil : py::none()}});
    const CanopySettings settings = canopySettingsFrom(record);
    if (auto refusal = canopyRefusal(canopy, settings)) throw py::value_error(canopyRefusalText(*refusal));
    if (checkRanges) {
        std::optional<std::string> violation = firstRangeViolation(leaf);
        if (!violation) violation = firstCanopyRangeViolation(canopy, settings);
        if (violation) throw py::value_error(*violation + " (check_ranges=False accepts it)");
    }
    const SampleArray ground = soil.is_none() || isPath(soil) ? canopySoil(soilFileFrom(record), canopy)
                                                              : brightenedSoil(soilOfArray(soil), canopy);
    const LeafSpectra leafSpectra = computeLeafSpectra(leaf, spectraOf(coefficients));
    const CanopySpectra spectra =
        computeCanopySpectra(leafSpectra.reflectance, leafSpectra.transmittance, ground, canopy, settings);

    py::dict result;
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
    result["tss"] = spectra.tss;
    result["too"] = spectra.too;
    result["tsstoo"] = spectra.tsstoo;
    result["fCover"] = spectra.fCover;
    result["absorbedPar"] = spectra.absorbedPar;
    return result;
}

}  // namespace

void addCanopyFunctions(py::module_& m) {
    addParameterTable(m, kCanopyParameterTable, "CANOPY_");
    m.def("canopy", &canopy, py::kw_only(), py::arg("coefficients") = py::none(), py::arg("check_ranges") = true,
          py::arg("leaf_angles") = py::none(), py::arg("hot_spot_rule") = py::none(), py::arg("soil") = py::none(),
          py::arg("bands") = py::none(), py::arg("wavelength") = py::none(), py::arg("fwhm") = py::none(),
          "canopy(**parameters, ...): one canopy of the model's leaves over a soil, as foliara-cli canopy.");
}

}  // namespace foliara
