/*
 * Converts Python band arguments into shared, constant band sets and hands those sets back to
 * Python as objects, arrays and dicts. An argument goes through the settings layer or is built
 * here from centres and widths; the resulting pointer is then wrapped in a PyBandSet or, for
 * simulations, passed on as it is. A null pointer from simulatedBands means that no bands were
 * asked for, and callers test for it before they use the set. Names, centres and widths are listed
 * in the order of the set's bands, so they match index by index. The registration function must
 * run while the module is being set up, because the other bindings return and accept the class it
 * declares.
 */
#include "python/band_bindings.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "data/measured_bands.h"
#include "data/raster_bands.h"
#include "data/table_shape.h"
#include "data/tables/shipped_sensors.h"
#include "python/option_keywords.h"
#include "settings/measured_bands_from.h"

namespace py = pybind11;

namespace foliara {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Takes a scalar, a list or an array of another numeric type, since forcecast converts it to
// contiguous doubles. A scalar becomes a zero-dimensional array of size 1 and so returns as one
// value, which the width checks rely on when they spread a single fwhm over the bands. The vector
// is a copy and does not depend on the Python object afterwards.
std::vector<double> numbersOf(const py::object& values) {
    Array array = values.cast<Array>();
    // The test is for more than one dimension, not for exactly one, so that a plain number (zero
    // dimensions) gets through.
    if (array.ndim() > 1) throw py::value_error("expected one number or a 1-D array of numbers");
    return {array.data(), array.data() + array.size()};
}

// Allocates a NumPy array that owns its memory and copies into it, so the vector may be a
// temporary, as it is in bandDict.
Array arrayOf(const std::vector<double>& values) {
    Array array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// The pointer to member picks the field, so one loop serves centres and widths alike. Values keep
// the order of set.bands, which bandNames follows too.
std::vector<double> bandValues(const BandSet& set, double Band::*member) {
    std::vector<double> values;
    for (const Band& band : set.bands) values.push_back(band.*member);
    return values;
}

std::vector<std::string> bandNames(const BandSet& set) {
    std::vector<std::string> names;
    for (const Band& band : set.bands) names.push_back(band.name);
    return names;
}

// The netCDF layout of a set as the command line's tables have it: the
// dimension, its coordinate, the names' variable, the widths, attributes.
py::dict bandAxisDict(const PyBandSet& bands) {
    // The axis is a C++ description of the layout; what follows turns it into plain Python
    // objects, so the caller needs no type of this module to read the result.
    const SpectralAxis axis = bandAxis(*bands.set);
    py::dict layout;
    layout["dimension"] = axis.dimension;
    // A coordinate is a triple of name, values and attributes, and the entries of the variables
    // list have the same form. The labels below are a pair, without attributes.
    layout["coordinate"] = py::make_tuple(axis.coordinateName, arrayOf(axis.coordinates),
                                          py::dict(py::arg("units") = axis.unit, py::arg("long_name") = axis.longName));
    layout["labels"] = py::make_tuple(axis.labelVariable, axis.labels);
    py::list variables;
    for (const SpectralAxis::Variable& v : axis.variables)
        variables.append(py::make_tuple(v.name, arrayOf(v.values),
                                        py::dict(py::arg("units") = v.unit, py::arg("long_name") = v.longName)));
    layout["variables"] = variables;
    py::dict attributes;
    // The name is made a Python string first because a py::dict is indexed by a Python object or a
    // C string, not by a std::string.
    for (const TableAttribute& attribute : bandAttributes(*bands.set)) attributes[py::str(attribute.first)] = attribute.second;
    layout["attributes"] = attributes;
    return layout;
}

}  // namespace

std::shared_ptr<const BandSet> bandsArgument(const py::object& bands) {
    // A record of one option is enough to send the value through the same reading as the other
    // keyword arguments.
    std::shared_ptr<const BandSet> set = bandSetFrom(recordOf({{Option::Bands, bands}}));
    // A set read now says which bands it left out, as the command line does
    // on its standard error; a BandSet given said so when it was read.
    if (set && !py::isinstance<PyBandSet>(bands))
        for (const RefusedBand& refused : set->refused) {
            const std::string message = set->source + ": " + refused.reason + "; left out";
            // PyErr_WarnEx returns nonzero when the caller's warning filter turns the warning into
            // an exception. That Python error is then already set and must be thrown on, or the
            // call would return a value with an error pending. Level 1 places the warning at the
            // Python line that made the call, since a bound function has no Python frame of its
            // own.
            if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) throw py::error_already_set();
        }
    return set;
}

std::shared_ptr<const BandSet> simulatedBands(const py::object& bands, const py::object& wavelength,
                                              const py::object& fwhm) {
    // The conflict is tested first, so the branches below can take bands= to stand alone and, past
    // the next line, to be None.
    if (!bands.is_none() && (!wavelength.is_none() || !fwhm.is_none()))
        throw py::value_error("bands= has its centres and widths: give bands=, or wavelength= with fwhm=, not both");
    if (!bands.is_none()) return bandsArgument(bands);
    if (wavelength.is_none()) {
        // Widths without centres are refused rather than ignored; otherwise the caller would get
        // the full spectrum and not notice that fwhm= had no effect.
        if (!fwhm.is_none())
            throw py::value_error("fwhm= gives the bands' widths: give their centres as wavelength= (nm) too");
        // Null makes canopy() and canopyBatch() return the model's own samples.
        return nullptr;
    }
    const std::vector<double> centres = numbersOf(wavelength);
    if (fwhm.is_none()) return std::make_shared<const BandSet>(pointBandSet(centres, "wavelength"));
    std::vector<double> widths = numbersOf(fwhm);
    // One width serves all centres: wavelength=[550, 670, 800] with fwhm=10 gives widths {10, 10,
    // 10}. A list of one, fwhm=[10], does the same.
    if (widths.size() == 1) widths.assign(centres.size(), widths[0]);
    // Checked after the spreading, so only a real mismatch gets here: two widths for three centres
    // raise "fwhm has 2 values for 3 wavelengths".
    if (widths.size() != centres.size())
        throw py::value_error("fwhm has " + std::to_string(widths.size()) + " values for " +
                              std::to_string(centres.size()) + " wavelengths");
    return std::make_shared<const BandSet>(centredBandSet(centres, widths, "wavelength"));
}

// The keys are read by name in canopy(), which files center_nm as "wavelength" and fwhm_nm as
// "fwhm", so a renamed key must be changed there as well.
py::dict bandDict(const BandSet& set) {
    py::dict bands;
    bands["band"] = bandNames(set);
    bands["center_nm"] = arrayOf(bandValues(set, &Band::centerNm));
    bands["fwhm_nm"] = arrayOf(bandValues(set, &Band::fwhmNm));
    return bands;
}

// The properties build new lists and arrays from the held set at each access, so changing a
// returned one leaves the set as it was.
void addBandFunctions(py::module_& m) {
    py::class_<PyBandSet>(m, "BandSet",
                          "Bands to compute or fit in: the measurement operator from the model's 421 "
                          "samples to band values. BandSet(source) reads a shipped sensor by name "
                          "(foliara.bands() lists them) or a file of bands (a tabulated response, a "
                          "table band,center_nm,fwhm_nm or an ENVI header), as foliara-cli --bands; "
                          "BandSet.gaussian(centers, fwhm, names=None) makes Gaussian bands.")
        .def(py::init([](const py::object& source) { return PyBandSet{bandsArgument(source)}; }), py::arg("source"))
        .def_static(
            "gaussian",
            [](const py::object& centers, const py::object& fwhm, const py::object& names) {
                const std::vector<double> c = numbersOf(centers);
                std::vector<double> w = numbersOf(fwhm);
                // The same spreading and length check as in simulatedBands, with the message
                // speaking of centers.
                if (w.size() == 1) w.assign(c.size(), w[0]);
                if (w.size() != c.size())
                    throw py::value_error("fwhm has " + std::to_string(w.size()) + " values for " +
                                          std::to_string(c.size()) + " centers");
                if (names.is_none()) return PyBandSet{std::make_shared<const BandSet>(centredBandSet(c, w, "gaussian"))};
                // The length check comes before the loop below, which indexes names, centres and
                // widths with one k and needs three lists of equal length.
                const auto given = names.cast<std::vector<std::string>>();
                if (given.size() != c.size())
                    throw py::value_error("names has " + std::to_string(given.size()) + " names for " +
                                          std::to_string(c.size()) + " centers");
                std::vector<BandCentre> bands;
                // Entry k joins name, centre and width k: names ["a", "b"], centers [550, 670] and
                // fwhm 10 give {"a", 550, 10} and {"b", 670, 10}.
                for (std::size_t k = 0; k < c.size(); ++k) bands.push_back({given[k], c[k], w[k]});
                return PyBandSet{std::make_shared<const BandSet>(gaussianBandSet(bands, "gaussian"))};
            },
            py::arg("centers"), py::arg("fwhm"), py::arg("names") = py::none(),
            "Gaussian bands at centers (nm) of full widths at half maximum fwhm (nm, one for all or one "
            "a band), named by names or by the shortest text of their centre.")
        .def_property_readonly("names", [](const PyBandSet& b) { return bandNames(*b.set); }, "The bands' names.")
        .def_property_readonly("centers", [](const PyBandSet& b) { return arrayOf(bandValues(*b.set, &Band::centerNm)); },
                               "Each band's response-weighted mean wavelength, nm.")
        .def_property_readonly("fwhm", [](const PyBandSet& b) { return arrayOf(bandValues(*b.set, &Band::fwhmNm)); },
                               "Each band's full width at half maximum, nm (0 for a point sample).")
        .def_property_readonly("source", [](const PyBandSet& b) { return b.set->source; },
                               "The sensor's name or the file the bands come from.")
        .def_property_readonly(
            "refused",
            [](const PyBandSet& b) {
                py::list refused;
                for (const RefusedBand& r : b.set->refused) refused.append(py::make_tuple(r.name, r.reason));
                return refused;
            },
            "The bands left out, as (name, reason): too much of their response outside 400 to 2500 nm.")
        // Whole, weights included, so that a set goes to Dask's workers as it is.
        .def(py::pickle(
            [](const PyBandSet& b) {
                // The state is read back by position, so the order of the four parts, and of the
                // five values in a band's tuple, must stay the same here and in the loader below.
                py::list bands, refused;
                for (const Band& band : b.set->bands)
                    bands.append(py::make_tuple(band.name, band.centerNm, band.fwhmNm, band.first, band.weights));
                for (const RefusedBand& r : b.set->refused) refused.append(py::make_tuple(r.name, r.reason));
                // The shape goes as a plain int, which pickles without a Python type for the enum.
                // Its numeric values thereby become part of the pickle's format.
                return py::make_tuple(bands, static_cast<int>(b.set->shape), b.set->source, refused);
            },
            [](const py::tuple& state) {
                // The set is rebuilt from the state alone: no file is opened, and since
                // bandsArgument is not involved, the warnings about refused bands are not
                // repeated.
                BandSet set;
                for (py::handle band : state[0].cast<py::list>()) {
                    auto t = band.cast<py::tuple>();
                    set.bands.push_back({t[0].cast<std::string>(), t[1].cast<double>(), t[2].cast<double>(),
                                         t[3].cast<int>(), t[4].cast<std::vector<double>>()});
                }
                set.shape = static_cast<BandShape>(state[1].cast<int>());
                set.source = state[2].cast<std::string>();
                for (py::handle r : state[3].cast<py::list>()) {
                    auto t = r.cast<py::tuple>();
                    set.refused.push_back({t[0].cast<std::string>(), t[1].cast<std::string>()});
                }
                return PyBandSet{std::make_shared<const BandSet>(std::move(set))};
            }))
        .def("__len__", [](const PyBandSet& b) { return b.set->size(); })
        .def("__eq__", [](const PyBandSet& a, const PyBandSet& b) { return *a.set == *b.set; })
        .def("__repr__", [](const PyBandSet& b) {
            return "BandSet('" + b.set->source + "', " + std::to_string(b.set->size()) + " bands)";
        });
    m.def(
        "bands",
        [] {
            py::dict sensors;
            // The sets are built anew at each call. Two calls give separate objects that can still
            // be compared, because __eq__ compares the sets and not the pointers.
            for (const ShippedSensor& sensor : kShippedSensors)
                sensors[py::str(std::string(sensor.name))] = PyBandSet{std::make_shared<const BandSet>(shippedBandSet(sensor))};
            return sensors;
        },
        "The shipped sensors, as foliara-cli bands --list lists them: {name: BandSet}.");
    m.def(
        "band_set",
        [](const py::object& bands, const py::object& wavelength, const py::object& fwhm) -> py::object {
            std::shared_ptr<const BandSet> set = simulatedBands(bands, wavelength, fwhm);
            // Null has to become None here, because the properties of BandSet dereference the
            // pointer they hold.
            if (!set) return py::none();
            return py::cast(PyBandSet{std::move(set)});
        },
        py::arg("bands") = py::none(), py::kw_only(), py::arg("wavelength") = py::none(), py::arg("fwhm") = py::none(),
        "The BandSet of simulate's bands=, or wavelength= with fwhm=; None for neither.");
    m.def(
        "cube_bands",
        [](const std::string& path, const py::list& bands, const py::dict& items) {
            // The metadata comes from the caller's dicts; this function fills a RasterInfo by hand
            // and does not open the path itself.
            RasterInfo info;
            info.path = path;
            for (py::handle band : bands) {
                auto entry = band.cast<py::dict>();
                // An absent key gives an empty text, and a present value goes through str(), so
                // wavelength may be the text "550.5" or the number 550.5 with the same result.
                auto text = [&](const char* key) {
                    return entry.contains(key) ? py::str(entry[key]).cast<std::string>() : std::string();
                };
                // The braces fill the band's fields by position, so their order has to follow the
                // struct's declaration.
                info.bands.push_back({text("description"), "", text("wavelength"), text("fwhm"),
                                      text("wavelength_units"), false});
            }
            for (auto [key, value] : items)
                info.metadata.emplace_back(py::str(key).cast<std::string>(), py::str(value).cast<std::string>());
            CubeBands cube = cubeBands(info, "bands=");
            return py::make_tuple(PyBandSet{cube.set}, py::cast(cube.rasterBand));
        },
        py::arg("path"), py::arg("bands"), py::arg("items"),
        "The band set of an image cube's metadata, as foliara-cli fit --image reads it: (BandSet, the cube's "
        "band (0-based) of each of its bands). bands: one dict a band (wavelength, fwhm, wavelength_units); "
        "items: the whole-image items (ENVI's wavelength, fwhm, wavelength_units, bbl).");
    // The argument must be a BandSet already: no implicit conversion is registered, so a sensor's
    // name raises TypeError here, whereas bands= elsewhere accepts it.
    m.def("band_axis", &bandAxisDict, py::arg("bands"),
          "The netCDF layout of a band set's axis, as the command line's tables have it.");
}

}  // namespace foliara
