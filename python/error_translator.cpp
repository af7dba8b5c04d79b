/*
 * Turns the library's C++ exceptions into Python ones through one pybind11 translator, which
 * rethrows the pending exception and picks the Python class from its type, rule or kind. An
 * exception that none of its handlers takes leaves the function and goes on to the translators
 * registered before it.
 */
#include "python/error_translator.h"

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "python/option_keywords.h"
#include "settings/refusal_text.h"

namespace foliara {
namespace {

PyObject* exceptionClassOf(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Refused: return PyExc_ValueError;
    case ErrorKind::File: return PyExc_OSError;
    case ErrorKind::Resource: return PyExc_RuntimeError;
    }
    // Reached just for a value outside the kinds listed above.
    return PyExc_ValueError;
}

}  // namespace

void registerErrorTranslator() {
    pybind11::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const OptionError& e) {
            PyErr_SetString(e.rule == OptionRule::WrongKind ? PyExc_TypeError : PyExc_ValueError,
                            optionRefusal(e, keywordWords()).c_str());
        } catch (const FitSettingsError& e) {
            PyErr_SetString(PyExc_ValueError, fitRefusal(e, keywordWords()).c_str());
        } catch (const Error& e) {
            PyErr_SetString(exceptionClassOf(e.kind()), e.what());
        }
    });
}

}  // namespace foliara
