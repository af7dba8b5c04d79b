// python/: the Python package foliara's compiled module: the leaf model and the
// batch engine on numpy arrays, reading the same tables as the command line.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <type_traits>
#include <vector>

#include "data/coefficient_file.h"
#include "data/coefficient_files.h"
#include "data/file_messages.h"
#include "data/coefficient_set.h"
#include "data/coefficient_spectra.h"
#include "data/spectra_sources.h"
#include "data/unknown_parameter.h"
#include "model/batch_engine.h"
#include "model/leaf_optics.h"
#include "model/thread_team.h"
#include "data/table_provenance.h"
#include "data/table_shape.h"
#include "python/error_translator.h"
#include "python/band_bindings.h"
#include "python/module_arguments.h"

namespace py = pybind11;

namespace foliara {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Copies kSampleCount values into a new numpy array that owns its memory, so the dict handed to
// Python stays valid after the C++ spectra it was filled from are gone. The pointer must have at
// least kSampleCount doubles behind it; nothing here checks that.
Array sampleArray(const double* values) {
    Array array(kSampleCount);
    std::copy(values, values + kSampleCount, array.mutable_data());
    return array;
}

// Walks kSpectrumTable, whose entries pair a field name with a pointer to the matching member of
// CoefficientSpectra. A spectrum added to that table therefore appears in the dict without a
// change here, under the same name that spectraOf looks up when a dict is passed back as
// coefficients.
py::dict spectraDict(const CoefficientSpectra& spectra) {
    py::dict result;
    for (const SpectrumInfo& field : kSpectrumTable)
        result[py::str(std::string(field.name))] = sampleArray((spectra.*field.spectrum).data());
    return result;
}

// Collects what a load of coefficient files reports, to raise it.
struct CollectingObserver : RunObserver {
    // A later message replaces an earlier one, so after a failed load this holds the last text
    // reported.
    std::string message;
    void showMessage(const std::string& text) override { message = text; }
};

// Turns a refused load into a Python exception. The kind of exception is chosen from the opening
// words of the collected message, so the wording of couldNotOpenMessage decides whether a caller
// sees FileNotFoundError or ValueError.
CoefficientSpectra loadedSpectra(const SpectraSources& sources) {
    CoefficientSpectra spectra;
    CollectingObserver observer;
    if (!loadSpectra(sources, spectra, observer)) {
        // A file that is not there is the system's error; one that holds no
        // coefficients is a refused value.
        if (observer.message.starts_with(couldNotOpenMessage(""))) {
            // pybind11 has no ready-made C++ class for FileNotFoundError. The error is set through
            // the C API first, and error_already_set then picks up that pending error and carries
            // it out; thrown without one it would have nothing to raise.
            PyErr_SetString(PyExc_FileNotFoundError, observer.message.c_str());
            throw py::error_already_set();
        }
        throw py::value_error(observer.message);
    }
    return spectra;
}

// A coefficient folder named by coefficients=: not "calibrated", a text.
bool namesAFolder(const py::object& coefficients) {
    // The type test comes first because the cast to std::string would throw for a mapping or None.
    // Those two give false here and are told apart by the callers.
    return py::isinstance<py::str>(coefficients) && coefficients.cast<std::string>() != kCalibratedSetName;
}

}  // namespace

// Gives the calibration that belongs to the same coefficients argument spectraOf takes: a folder's
// own, the calibrated set's, or a default-constructed one for None and for a mapping of arrays,
// which bring no calibration with them.
SetCalibration calibrationOf(const py::object& coefficients) {
    if (namesAFolder(coefficients)) {
        try {
            return readSetCalibration(coefficients.cast<std::string>());
        } catch (const SetCalibrationError& e) {
            throw py::value_error(std::string("coefficients: ") + e.what());
        }
    }
    // A text that reaches this point can only be kCalibratedSetName, since namesAFolder took every
    // other one above.
    if (py::isinstance<py::str>(coefficients)) return calibratedSet().calibration;
    return {};
}

// Resolves the coefficients argument in a fixed order: None is the built-in tables, a text other
// than kCalibratedSetName is a folder, that name itself is the calibrated set, and whatever is
// left is indexed as a mapping of spectrum name to numbers. The order matters, because the last
// step indexes the object by name, which neither None nor a text supports.
CoefficientSpectra spectraOf(const py::object& coefficients) {
    CoefficientSpectra spectra;
    if (coefficients.is_none()) {
        loadBuiltinSpectra(spectra);
        return spectra;
    }
    if (namesAFolder(coefficients)) {
        // A folder's five files, as --coefficients DIR reads them.
        const std::string folder = coefficients.cast<std::string>();
        // The folder is tested for tables in field units before any path is built from it, so such
        // a folder is refused with a message of its own rather than read as if its numbers were in
        // model units.
        if (auto refusal = fieldUnitTablesRefusal(folder)) throw py::value_error("coefficients: " + *refusal);
        SpectraSources sources;
        sources.files = coefficientPathsIn(folder);
        return loadedSpectra(sources);
    }
    if (py::isinstance<py::str>(coefficients)) return calibratedSet().spectra;
    for (const SpectrumInfo& field : kSpectrumTable) {
        std::string name(field.name);
        // A name the mapping lacks raises the mapping's own error, for a dict a KeyError, while
        // names outside kSpectrumTable are not looked at. The cast converts lists and other number
        // types to contiguous doubles, which the plain pointer copy below depends on.
        Array values = coefficients[py::str(name)].cast<Array>();
        // The lower bound keeps the copy below from reading past the end of a short array.
        if (values.ndim() != 1 || values.size() < kSampleCount ||
            values.size() > kCoefficientFileCapacity)
            throw py::value_error("coefficients[\"" + name + "\"] must be " +
                                  std::to_string(kSampleCount) + " to " +
                                  std::to_string(kCoefficientFileCapacity) + " numbers");
        // Numbers past the grid are accepted as a coefficient file's are, and unused.
        std::copy(values.data(), values.data() + kSampleCount, (spectra.*field.spectrum).begin());
    }
    return spectra;
}

// Computes the leaf and passes the result to the overload below, which callers that already have a
// LeafSpectra can use without computing it again.
py::dict leafSpectraDict(const LeafParameters& leaf, const CoefficientSpectra& spectra) {
    return leafSpectraDict(computeLeafSpectra(leaf, spectra));
}

py::dict leafSpectraDict(const LeafSpectra& spectrum) {
    // Wavelengths are copied as integers, unlike the three quantities, which go through
    // sampleArray as doubles.
    py::array_t<int> wavelength(kSampleCount);
    std::copy(spectrum.wavelength.begin(), spectrum.wavelength.end(), wavelength.mutable_data());
    py::dict result;
    result["wavelength"] = wavelength;
    result["infinite_reflectance"] = sampleArray(spectrum.infiniteReflectance.data());
    result["reflectance"] = sampleArray(spectrum.reflectance.data());
    result["transmittance"] = sampleArray(spectrum.transmittance.data());
    return result;
}

namespace {

// repr(value), cut to 40 characters, for a message.
std::string shortRepr(py::handle value) {
    std::string text = py::repr(value).cast<std::string>();
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

// The bare class name without its module, so a numpy.float64 is reported as "float64".
std::string typeName(py::handle value) {
    return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

// A str, bytes or os.PathLike as the file system's bytes.
std::string pathArgument(std::string_view name, py::handle value) {
    py::object path;
    try {
        // os.fspath returns a str or bytes unchanged and asks other objects for their path. Its
        // error does not say which argument was wrong, so it is replaced by a TypeError that names
        // the argument.
        path = py::module_::import("os").attr("fspath")(value);
    } catch (const py::error_already_set&) {
        throw py::type_error(std::string(name) + " must be a str or an os.PathLike, not " +
                             typeName(value));
    }
    // os.fsencode uses the file system's encoding and restores undecodable bytes that Python holds
    // as surrogates. Casting the str directly would encode it as strict UTF-8 and fail on such
    // names. A bytes path skips this step and is used as it is.
    if (py::isinstance<py::str>(path)) path = py::module_::import("os").attr("fsencode")(path);
    std::string bytes = path.cast<std::string>();
    // The C file functions stop at the first NUL, so a path such as "a\0b" would otherwise open
    // "a".
    if (bytes.find('\0') != std::string::npos)
        throw py::value_error(std::string(name) + " contains a NUL byte: " + shortRepr(value));
    return bytes;
}

}  // namespace

// Accepts floats, integers and objects with __index__ or __float__, and refuses the rest with a
// TypeError that names the parameter. The result is not checked against any range; that is left to
// the callers.
double parameterValue(const std::string& name, py::handle value) {
    // Looked up once and released from its py::object on purpose: the reference is never given
    // back, so no destructor of a static runs after the interpreter has shut down.
    static const py::handle numpyComplex =
        py::object(py::module_::import("numpy").attr("complexfloating")).release();
    // A bool is an int to Python and would pass as 0 or 1, so it is excluded by name. numpy's
    // complex scalars need a test of their own because some, such as complex64, are not Python
    // complex numbers yet do offer __float__, which would drop the imaginary part.
    bool real = !PyBool_Check(value.ptr()) && !PyComplex_Check(value.ptr()) &&
                !py::isinstance(value, numpyComplex) &&
                (PyFloat_Check(value.ptr()) || PyIndex_Check(value.ptr()) ||
                 py::hasattr(value, "__float__"));
    if (!real)
        throw py::type_error(name + " must be a real number, not " + typeName(value) + " " +
                             shortRepr(value));
    double number = PyFloat_AsDouble(value.ptr());
    // PyFloat_AsDouble returns -1.0 on failure, which is also a legal value, so the pending error
    // decides. For example 10**400 is a valid int but overflows a double and becomes a ValueError
    // here. The Python error must be cleared before the C++ exception replaces it.
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error(name + " = " + shortRepr(value) + " does not fit a float");
    }
    return number;
}

namespace {

// files: the keyword arguments, a path for any spectrum by its name; the
// spectra no file names are the directory's, or without one the built-in.
py::dict readCoefficientFiles(const py::object& directory, const py::kwargs& files) {
    // The directory fills in the paths first and the keyword files then overwrite single entries,
    // so the order of the two steps is what lets a file given by name win over the directory's.
    SpectraSources sources;
    if (!directory.is_none()) {
        const std::string folder = pathArgument("directory", directory);
        if (auto refusal = fieldUnitTablesRefusal(folder)) throw py::value_error("directory: " + *refusal);
        sources.files = coefficientPathsIn(folder);
    }
    bool named = !directory.is_none();
    for (auto [name, path] : files) {
        std::string key = name.cast<std::string>();
        const SpectrumInfo* info = findSpectrum(key);
        if (!info)
            throw py::type_error("read_coefficient_files() got an unexpected keyword argument '" +
                                 key + "'");
        // None counts as not given and leaves the directory's or built-in table in place. The name
        // has been checked by now, so a misspelt keyword is refused even when its value is None.
        if (path.is_none()) continue;
        sources.files.*info->path = pathArgument(info->name, path);
        named = true;
    }
    if (!named)
        throw py::type_error("read_coefficient_files() needs a directory or a file (builtin_spectra() "
                             "gives the built-in tables)");
    return spectraDict(loadedSpectra(sources));
}

// The reference points into kParameterTable itself. Callers subtract the table's start from its
// address to get the parameter's index, so returning a copy, or an entry of another table, would
// break them.
const ParameterInfo& parameterNamed(const std::string& name) {
    const ParameterInfo* info = findParameter(name);
    if (!info)
        throw py::value_error(unknownParameterText(name));
    return *info;
}

// units= of simulate and simulate_batch: "model" (or None) or "field".
ContentUnits contentUnitsOf(const py::object& units) {
    if (units.is_none()) return ContentUnits::Model;
    if (!py::isinstance<py::str>(units)) throw py::type_error("units must be \"model\" or \"field\", not " + typeName(units));
    auto named = unitsNamed(units.cast<std::string>());
    if (!named) throw py::value_error("units=\"" + units.cast<std::string>() + "\": " + unitsChoiceText());
    return *named;
}

// The words a Python caller would type to change the units, passed to implausibleContent for its
// messages.
constexpr UnitsHints kKeywordUnitsHints{"units=\"field\"", "units=\"model\""};

// A content given in `units` in model units; ValueError (prefix before the
// message) for one that no leaf holds, where the ranges are checked.
double contentInModelUnits(std::size_t k, double value, ContentUnits units, bool checked, const std::string& prefix) {
    // The test sees the value as the caller gave it, together with its units, and so has to come
    // before the conversion. Without checking, the value is converted and nothing more.
    if (checked)
        if (auto implausible = implausibleContent(k, value, units, kKeywordUnitsHints))
            throw py::value_error(prefix + *implausible);
    return modelValue(k, value, units);
}

// A leaf's values in bands: the band, its centre (wavelength) and width
// (fwhm), then Rinf, R and T, as the table of foliara-cli run --bands.
py::dict bandSpectraDict(const LeafParameters& leaf, const CoefficientSpectra& spectra, const BandSet& set) {
    // The leaf is computed on the full sample grid first and each quantity is then reduced to one
    // value a band, so the bands have no influence on the model itself.
    const LeafSpectra spectrum = computeLeafSpectra(leaf, spectra);
    py::dict bands = bandDict(set);
    py::dict result;
    result["band"] = bands["band"];
    result["wavelength"] = bands["center_nm"];
    result["fwhm"] = bands["fwhm_nm"];
    for (const auto& [name, values] : {std::pair{"infinite_reflectance", &spectrum.infiniteReflectance},
                                       std::pair{"reflectance", &spectrum.reflectance},
                                       std::pair{"transmittance", &spectrum.transmittance}}) {
        Array band(static_cast<py::ssize_t>(set.size()));
        set.apply(values->data(), band.mutable_data());
        result[name] = band;
    }
    return result;
}

py::dict simulate(const py::object& coefficients, bool checkRanges, const py::object& units,
                  const py::object& bands, const py::object& wavelength, const py::object& fwhm,
                  const py::kwargs& parameters) {
    // A null set means that no bands were asked for and the full spectra are returned. Resolving
    // bands and units first reports a mistake in either before any parameter is looked at.
    const std::shared_ptr<const BandSet> set = simulatedBands(bands, wavelength, fwhm);
    const ContentUnits given = contentUnitsOf(units);
    // Starts from the defaults, so a parameter that is not given keeps its default in model units
    // and does not pass through the conversion below.
    LeafParameters leaf;
    for (auto [key, value] : parameters) {
        std::string name = key.cast<std::string>();
        const ParameterInfo& info = parameterNamed(name);
        // The entry's position in kParameterTable is the index by which the unit functions know
        // the parameter.
        const auto k = static_cast<std::size_t>(&info - kParameterTable.data());
        leaf.*info.member = contentInModelUnits(k, parameterValue(name, value), given, checkRanges, "");
    }
    // Runs after the loop because it judges the complete leaf, defaults included, with its
    // contents already in model units.
    if (checkRanges)
        if (auto violation = firstRangeViolation(leaf))
            throw py::value_error(*violation + " (check_ranges=False accepts it)");
    if (set) return bandSpectraDict(leaf, spectraOf(coefficients), *set);
    return leafSpectraDict(leaf, spectraOf(coefficients));
}

// A mapping of field name to 1-D array, or a 2-D array of nine columns in the
// record's order; `given` says which parameters the table has (the others
// take their defaults).
std::vector<LeafParameters> leavesOf(const py::object& table, std::array<bool, kParameterCount>& given) {
    // True holds for the 2-D array, which has a column for every parameter. The mapping branch
    // resets it to false and marks the fields it meets.
    given.fill(true);
    std::vector<LeafParameters> leaves;
    if (py::hasattr(table, "keys")) {
        given.fill(false);
        bool first = true;
        for (py::handle key : table.attr("keys")()) {
            std::string name = py::str(key).cast<std::string>();
            const ParameterInfo& info = parameterNamed(name);
            Array column = table[key].cast<Array>();
            if (column.ndim() != 1)
                throw py::value_error("table[\"" + name + "\"] must be one-dimensional");
            auto count = static_cast<std::size_t>(column.size());
            // The first column fixes the number of leaves, and resize fills the new leaves with
            // the defaults that fields without a column keep. With a first column of 100 values, a
            // second one of 99 is refused. A mapping without keys gives no leaves at all.
            if (first) leaves.resize(count);
            if (count != leaves.size())
                throw py::value_error("table[\"" + name + "\"] has " + std::to_string(count) +
                                      " values, the columns before it " +
                                      std::to_string(leaves.size()));
            first = false;
            given[static_cast<std::size_t>(&info - kParameterTable.data())] = true;
            for (std::size_t k = 0; k < count; ++k) leaves[k].*info.member = column.data()[k];
        }
        return leaves;
    }
    Array rows = table.cast<Array>();
    if (rows.ndim() != 2 || rows.shape(1) != static_cast<py::ssize_t>(kParameterTable.size()))
        throw py::value_error("a table array must have two dimensions and " +
                              std::to_string(kParameterTable.size()) + " columns: " +
                              fieldList());
    leaves.resize(static_cast<std::size_t>(rows.shape(0)));
    // Array is C-contiguous, so a single pointer moves through a whole row before the next. The
    // columns are therefore taken in the order of kParameterTable, and reordering that table
    // changes what a caller's array means.
    const double* values = rows.data();
    for (LeafParameters& leaf : leaves)
        for (const ParameterInfo& info : kParameterTable) leaf.*info.member = *values++;
    return leaves;
}

// float64 unless dtype (or, without it, the array given as out) says float32.
bool wantsFloat32(const py::object& dtype, const py::object& out) {
    // An explicit dtype wins over that of out. If the two disagree, this follows dtype and
    // resultArray then refuses the array: dtype float64 with a float32 out ends in a ValueError,
    // not in a silent conversion.
    py::dtype wanted = !dtype.is_none()                   ? py::dtype::from_args(dtype)
                       : py::isinstance<py::array>(out) ? out.cast<py::array>().dtype()
                                                          : py::dtype::of<double>();
    if (wanted.equal(py::dtype::of<float>())) return true;
    if (wanted.equal(py::dtype::of<double>())) return false;
    throw py::value_error("dtype must be numpy.float64 or numpy.float32, not " +
                          py::str(wanted).cast<std::string>());
}

// The caller's array, if it can hold the results as they are computed, else ValueError.
template <class Value>
py::array_t<Value> resultArray(const py::object& out, std::size_t leaves, std::size_t samples) {
    const std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(leaves),
                                            static_cast<py::ssize_t>(kBatchQuantities),
                                            static_cast<py::ssize_t>(samples)};
    // A new array is left uninitialised here; the computation fills it.
    if (out.is_none()) return py::array_t<Value>(shape);
    const std::string type = std::is_same_v<Value, float> ? "float32" : "float64";
    if (!py::isinstance<py::array>(out))
        throw py::value_error("out must be a numpy array of " + type);
    auto array = out.cast<py::array>();
    if (!array.dtype().equal(py::dtype::of<Value>()))
        throw py::value_error("out has dtype " + py::str(array.dtype()).cast<std::string>() +
                              ", the results are " + type);
    if (!(array.flags() & py::array::c_style) || !array.writeable())
        throw py::value_error("out must be C-contiguous and writeable");
    if (array.ndim() != 3 || !std::equal(shape.begin(), shape.end(), array.shape()))
        throw py::value_error("out must have shape (" + std::to_string(leaves) + ", " +
                              std::to_string(kBatchQuantities) + ", " +
                              std::to_string(samples) + ")");
    // The checks above have established the type and layout, so the same Python object is taken
    // over without a conversion. The results land in the caller's own memory, and the array
    // returned is the one that was passed in.
    return py::reinterpret_borrow<py::array_t<Value>>(array);
}

// Leaves computed a part at a time, each part's spectra then taken into
// the bands: the memory of the 421 samples is that of one part.
constexpr std::size_t kLeavesInBandsAtOnce = 4096;

// Works in double throughout and rounds to Value only when a band value is stored, so float32
// results are not reduced from already rounded samples. Returns false as soon as one part is
// stopped, with the earlier parts already written to values.
template <class Value>
bool computeInBands(const BatchEngine& engine, const std::vector<LeafParameters>& leaves, Value* values,
                    int threads, const StopRequest& stopRequested, const BandSet& set) {
    std::vector<double> part;
    const std::size_t bands = set.size();
    std::vector<double> banded(bands);
    for (std::size_t first = 0; first < leaves.size(); first += kLeavesInBandsAtOnce) {
        // The last part may be shorter: 5000 leaves are computed as 4096 and then 904.
        const std::size_t count = std::min(kLeavesInBandsAtOnce, leaves.size() - first);
        part.resize(count * kBatchValuesPerLeaf);
        if (!engine.compute(std::span(leaves).subspan(first, count), part.data(), threads, stopRequested)) return false;
        // k counts spectra within the part, with a leaf's quantities next to one another. For
        // three quantities and 10 bands, k = 4 in the part starting at leaf 4096 is the second
        // quantity of leaf 4097, and its first band goes to (4096 * 3 + 4) * 10 = 122920.
        for (std::size_t k = 0; k < count * kBatchQuantities; ++k) {
            set.apply(part.data() + k * kSampleCount, banded.data());
            for (std::size_t b = 0; b < bands; ++b) values[(first * kBatchQuantities + k) * bands + b] = static_cast<Value>(banded[b]);
        }
    }
    return true;
}

template <class Value>
py::array computeInto(const BatchEngine& engine, const std::vector<LeafParameters>& leaves,
                      const py::object& out, int threads, const BandSet* set) {
    // The array is created or checked, and its data pointer taken, while the interpreter lock is
    // still held. The code that runs without the lock then works on plain memory.
    py::array_t<Value> results = resultArray<Value>(out, leaves.size(), set ? set->size() : kSampleCount);
    Value* values = results.mutable_data();
    // Ctrl-C and other signals are taken as the interpreter would, by the
    // calling thread between two of its leaves while the others compute.
    const StopRequest signalled = [] {
        // The computation runs without the interpreter lock, so it has to be taken back for the
        // moment of this call. A nonzero result means that a signal handler raised, and its Python
        // error stays pending on the calling thread.
        py::gil_scoped_acquire locked;
        return PyErr_CheckSignals() != 0;
    };
    bool complete;
    {
        py::gil_scoped_release unlocked;
        complete = set ? computeInBands(engine, leaves, values, threads, signalled, *set)
                       : engine.compute(leaves, values, threads, signalled);
    }
    // Raises the error that the signal check left pending, such as KeyboardInterrupt. This must
    // stay outside the block above, where the interpreter lock is not held. An array given as out
    // may be partly filled by then.
    if (!complete) throw py::error_already_set();
    return results;
}

// firstLeaf numbers the leaves in messages, for a table computed in parts.
py::array simulateBatch(const py::object& table, const py::object& coefficients, bool checkRanges,
                        const py::object& threads, long long firstLeaf, const py::object& out,
                        const py::object& dtype, const py::object& units, const py::object& bands,
                        const py::object& wavelength, const py::object& fwhm) {
    // Arguments are settled from the cheap to the costly: bands, table, units, contents, ranges,
    // threads and dtype are all refused before the coefficients are loaded and the engine is
    // built.
    const std::shared_ptr<const BandSet> set = simulatedBands(bands, wavelength, fwhm);
    std::array<bool, kParameterCount> columns{};
    std::vector<LeafParameters> leaves = leavesOf(table, columns);
    const ContentUnits given = contentUnitsOf(units);
    // With first_leaf=4096, row 2 of this table is called "leaf 4098", its number in the whole
    // table and not in this part.
    auto leafName = [firstLeaf](std::size_t k) { return "leaf " + std::to_string(firstLeaf + static_cast<long long>(k)); };
    for (std::size_t p = 0; p < kParameterCount; ++p) {
        if (!columns[p]) continue;  // defaults, in model units
        // A content far above any leaf's is beyond the range too, refused
        // alone; one far below only where its whole column is, since a
        // lookup table sampled over a range holds some near 0.
        std::optional<std::size_t> below;
        bool plausible = false;
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            double& value = leaves[k].*kParameterTable[p].member;
            // Zero is not judged at all: it neither marks a column as implausible nor vouches for
            // it, so a column of zeros passes this test.
            if (checkRanges && value != 0) {
                if (auto implausible = implausibleContent(p, value, given, kKeywordUnitsHints)) {
                    // In field units one implausible value is enough to refuse the table. In model
                    // units the first such leaf is remembered, and the column is refused after the
                    // loop if no nonzero value in it was plausible.
                    if (given == ContentUnits::Field) throw py::value_error(leafName(k) + ": " + *implausible);
                    if (!below) below = k;
                } else {
                    plausible = true;
                }
            }
            // Converts in place through the reference, so from here on the leaf holds model units,
            // which the range check below and the engine expect.
            value = modelValue(p, value, given);
        }
        if (below && !plausible)
            throw py::value_error(leafName(*below) + ": " +
                                  *implausibleContent(p, leaves[*below].*kParameterTable[p].member, given,
                                                      kKeywordUnitsHints));
    }
    // A second pass over the leaves, needed because a range check looks at a whole leaf while the
    // loop above goes column by column.
    if (checkRanges)
        for (std::size_t k = 0; k < leaves.size(); ++k)
            if (auto violation = firstRangeViolation(leaves[k]))
                throw py::value_error("leaf " +
                                      std::to_string(firstLeaf + static_cast<long long>(k)) +
                                      ": " + *violation + " (check_ranges=False accepts it)");
    int threadCount = threadsArgument(threads);
    bool float32 = wantsFloat32(dtype, out);
    // The one engine serves either result type; float or double is chosen by the template that
    // writes the values.
    BatchEngine engine(spectraOf(coefficients));
    // The raw pointer may be null, meaning full spectra. The shared pointer above keeps the bands
    // alive until the computation has returned.
    return float32 ? computeInto<float>(engine, leaves, out, threadCount, set.get())
                   : computeInto<double>(engine, leaves, out, threadCount, set.get());
}

}  // namespace

int threadsArgument(py::handle value) {
    if (value.is_none()) return 0;
    // A bool has __index__ too and would otherwise count as a number of threads. A float such as
    // 2.0 has none and is refused, while numpy integers are accepted.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error("threads must be an int or None, not " + typeName(value));
    int overflow = 0;
    // PyNumber_Index returns a new reference, which steal takes over without adding another. It is
    // null if the object's own __index__ raised, and that error is passed on.
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    // Overflow is reported through the flag as -1 or 1, not as a Python error. A count of 10**30
    // sets it to 1 and ends as INT_MAX below.
    long long count = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow < 0 || (overflow == 0 && count < 0))
        throw py::value_error("threads must be 1 or more (None: all cores)");
    // More threads than processors are never started: any larger count is as many.
    return overflow > 0 || count > INT_MAX ? INT_MAX : static_cast<int>(count);
}
}  // namespace foliara

// The compiled half of the package foliara, whose __init__.py documents
// what this module computes.
PYBIND11_MODULE(_foliara, m) {
    using namespace foliara;
    registerErrorTranslator();
    m.doc() = "The compiled part of the package foliara; use foliara itself.";

    addParameterTable(m, kParameterTable, "");
    // The units of each parameter where units="field" (the others' own).
    py::dict fieldUnits;
    // Keyed by field name, in the order of kParameterTable, with the index k that the unit
    // functions take.
    for (std::size_t k = 0; k < kParameterCount; ++k)
        fieldUnits[py::str(std::string(kParameterTable[k].field))] = unitText(k, ContentUnits::Field);
    m.attr("FIELD_UNITS") = fieldUnits;
    // Model units in one field unit: 10 for chlorophyll, 10,000 for the
    // other contents, 1 for the parameters of one unit.
    py::dict fieldFactors;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        fieldFactors[py::str(std::string(kParameterTable[k].field))] = unitFactor(k, ContentUnits::Field);
    m.attr("FIELD_FACTORS") = fieldFactors;
    m.attr("VERSION") = FOLIARA_VERSION;
    py::array_t<int> wavelengths(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i) wavelengths.mutable_data()[i] = wavelengthOf(i);
    m.attr("WAVELENGTHS") = wavelengths;
    // What the netCDF files say, for the datasets the package builds alike.
    py::list quantities;
    for (const SpectralQuantity& quantity : simulatedLeafShape().quantities)
        quantities.append(py::make_tuple(quantity.name, quantity.longName));
    // Turned into a tuple so that users of the module cannot add to or reorder the shared list.
    m.attr("QUANTITIES") = py::tuple(quantities);
    m.attr("CONVENTIONS") = kConventions;

    // The options are keyword-only and any other keyword falls into the parameters, so a model
    // parameter must not share a name with an option such as units or bands.
    m.def("simulate", &simulate, py::kw_only(), py::arg("coefficients") = py::none(),
          py::arg("check_ranges") = true, py::arg("units") = py::none(), py::arg("bands") = py::none(),
          py::arg("wavelength") = py::none(), py::arg("fwhm") = py::none(),
          "simulate(**parameters, coefficients=None, check_ranges=True): one leaf. "
          "Returns a dict of arrays wavelength, infinite_reflectance, reflectance and "
          "transmittance (421 samples, 400 to 2500 nm); in bands (bands=, or wavelength= with "
          "fwhm=) band, wavelength (the centres), fwhm and the three quantities, one value a band.");
    m.def("simulate_batch", &simulateBatch, py::arg("table"), py::kw_only(),
          py::arg("coefficients") = py::none(), py::arg("check_ranges") = true,
          py::arg("threads") = py::none(), py::arg("first_leaf") = 0,
          py::arg("out") = py::none(), py::arg("dtype") = py::none(), py::arg("units") = py::none(),
          py::arg("bands") = py::none(), py::arg("wavelength") = py::none(), py::arg("fwhm") = py::none(),
          "Many leaves: table is a mapping of field name to 1-D array (missing fields take "
          "their defaults) or a 2-D array with the columns of FIELDS. Returns an array of "
          "shape (leaves, 3, 421): infinite reflectance, reflectance, transmittance. "
          "first_leaf: the number of the table's first leaf in error messages. "
          "dtype=numpy.float32 rounds every value to the nearest float, for half the memory. "
          "out=array fills that array instead of a new one (C order, that shape, of the "
          "results' dtype) and returns it.");
    // Builds new arrays on each call, so a caller may change the result without affecting the
    // tables or a later call.
    m.def("builtin_spectra", [] {
        CoefficientSpectra spectra;
        loadBuiltinSpectra(spectra);
        return spectraDict(spectra);
    }, "The five built-in specific-absorption spectra, 421 samples each.");
    // The help text is put together at run time from defaultFileList, so it follows the file names
    // in use. The temporary string may end with this statement because pybind11 keeps its own copy
    // of the text.
    m.def("read_coefficient_files", &readCoefficientFiles, py::arg("directory") = py::none(),
          ("Reads " + defaultFileList() +
           " from directory, each replaced by a file given as pigment=PATH and so on; without "
           "directory the spectra no file names are the built-in tables. "
           "Raises FileNotFoundError for the first file that cannot be opened, ValueError for "
           "one whose content is refused.").c_str());
    addFitFunctions(m);
    addCalibrateFunction(m);
    addBandFunctions(m);
    addCanopyFunctions(m);
    addCanopyFitFunctions(m);
}
