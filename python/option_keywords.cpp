/*
 * Translates between Python's keyword arguments and the option record of the settings layer, in
 * both directions. recordOf drops what is None and has valueOf choose the stored kind from the
 * Python type, with the option itself deciding only where one type can mean two things.
 * keywordWords goes the other way and supplies the spelling in which that layer's refusals name an
 * option and its value.
 */
#include "python/option_keywords.h"

#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "model/leaf_parameters.h"
#include "python/band_bindings.h"

namespace py = pybind11;

namespace foliara {
namespace {

// Writes an argument as it would stand in a Python call: fwhm and 10 give fwhm=10, or fwhm="10"
// where the value was a text.
std::string givenValue(std::string_view name, std::string_view given, bool asText) {
    return std::string(name) + "=" + (asText ? "\"" + std::string(given) + "\"" : std::string(given));
}

std::string fixedValue(std::string_view name, std::string_view field, double value) {
    return std::string(name) + "={'" + std::string(field) + "': " + generalText(value) + "}";
}

std::string window(WavelengthWindow w) { return "(" + generalText(w.first) + ", " + generalText(w.last) + ")"; }

std::string typeName(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>(); }

// Being noreturn, it can end valueOf without a value. The message names the keyword and the type
// found, so the caller sees the argument as typed.
[[noreturn]] void wrongType(Option option, py::handle value, const char* expected) {
    throw py::type_error(std::string(kKeywords[optionIndex(option)]) + " must be " + expected + ", not " + typeName(value));
}

constexpr bool takesNames(Option option) {
    return option == Option::Free || option == Option::Spectra || option == Option::LeafFree ||
           option == Option::Measured;
}

// The order of the tests matters. Python's bool is also an int and a str is also a sequence, so
// each has to be caught before the wider test would take it.
OptionValue valueOf(Option option, py::handle value) {
    if (py::isinstance<PyBandSet>(value)) return value.cast<const PyBandSet&>().set;
    if (py::isinstance<py::bool_>(value)) {
        // The flags stored for check_ranges and floor are negative ones: check_ranges=True becomes
        // false under NoRangeCheck, and floor=False becomes true under NoFloor.
        bool flag = value.cast<bool>();
        return invertedKeyword(option) ? !flag : flag;
    }
    // A str is one name where the option takes names, not the names between its commas.
    if (py::isinstance<py::str>(value) && takesNames(option)) return std::vector<std::string>{value.cast<std::string>()};
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (PyIndex_Check(value.ptr())) return value.cast<long long>();
    if (py::isinstance<py::float_>(value)) return value.cast<double>();
    if (py::isinstance<py::dict>(value)) {
        py::dict mapping = value.cast<py::dict>();
        // {name: (lo, hi)}: the texts NAME=LO:HI, each end as repr writes it, which reads back exactly.
        if (option == Option::Bounds) {
            std::vector<std::string> specs;
            for (auto [name, ends] : mapping) {
                // A str of two characters is a sequence of length two as well, so it is ruled out
                // by its type.
                if (!py::isinstance<py::sequence>(ends) || py::isinstance<py::str>(ends) || py::len(ends) != 2)
                    wrongType(option, ends, "a dict of names and (low, high) pairs");
                py::sequence pair = ends.cast<py::sequence>();
                // An int end goes through a float before repr, so {'N': (1, 2.5)} becomes
                // N=1.0:2.5.
                auto end = [&](py::handle e) {
                    if (!py::isinstance<py::float_>(e) && !PyIndex_Check(e.ptr()))
                        wrongType(option, e, "a dict of names and (low, high) pairs of numbers");
                    return py::repr(py::float_(e.cast<double>())).cast<std::string>();
                };
                specs.push_back(py::str(name).cast<std::string>() + "=" + end(pair[0]) + ":" + end(pair[1]));
            }
            return specs;
        }
        if (option == Option::Content) {
            // Columns are kept as texts whatever their type; None becomes an empty text, and its
            // name stays in the list.
            std::vector<NamedText> columns;
            for (auto [name, column] : mapping)
                columns.push_back({py::str(name).cast<std::string>(),
                                   column.is_none() ? std::string() : py::str(column).cast<std::string>()});
            return columns;
        }
        std::vector<NamedNumber> numbers;
        for (auto [name, number] : mapping) {
            if (!py::isinstance<py::float_>(number) && !PyIndex_Check(number.ptr()))
                wrongType(option, number, "a dict of names and numbers");
            numbers.push_back({py::str(name).cast<std::string>(), number.cast<double>()});
        }
        return numbers;
    }
    if (py::isinstance<py::sequence>(value)) {
        py::sequence items = value.cast<py::sequence>();
        // The first item decides for the whole sequence. [(400, 700)] is one window, but a bare
        // (400, 700) is refused, as its first item is neither a name nor a pair.
        if (items.size() > 0 && !py::isinstance<py::str>(items[0])) {
            std::vector<WavelengthWindow> windows;
            for (py::handle item : items) {
                if (py::isinstance<py::str>(item) || !py::isinstance<py::sequence>(item) || py::len(item) != 2)
                    wrongType(option, item, "a sequence of names or of (first_nm, last_nm) pairs");
                auto ends = item.cast<std::pair<double, double>>();
                windows.push_back({ends.first, ends.second});
            }
            return windows;
        }
        // An empty sequence ends up here and is recorded as an empty list of names, which differs
        // from None, an option not given at all.
        std::vector<std::string> names;
        for (py::handle item : items) {
            if (!py::isinstance<py::str>(item)) wrongType(option, item, "a sequence of names");
            names.push_back(item.cast<std::string>());
        }
        return names;
    }
    // os.PathLike and other objects that stand for a text, such as a folder.
    if (py::hasattr(value, "__fspath__")) return py::str(value.attr("__fspath__")()).cast<std::string>();
    // Reached by a set, for instance: free={'N'} is neither a sequence nor a dict to Python.
    wrongType(option, value, "a str, a number, a sequence or a dict");
}

}  // namespace

// Built at the first call and shared from then on, so the reference stays valid while the program
// runs.
const FrontEndWords& keywordWords() {
    static const FrontEndWords words{kKeywords, givenValue, fixedValue, window, "check_ranges=False", "None",
                                     "\"set\""};
    return words;
}

// The handles only borrow their objects, which the caller has to keep alive during the call. Since
// None is skipped, callers can list every option they know without testing each one.
OptionRecord recordOf(std::initializer_list<std::pair<Option, py::handle>> arguments) {
    OptionRecord record;
    for (const auto& [option, value] : arguments)
        if (!value.is_none()) record.set(option, valueOf(option, value));
    return record;
}

}  // namespace foliara
