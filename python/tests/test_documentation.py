"""What help() and an editor show of the package: docstrings that hold the
parameter table and every argument, stubs that match the compiled module."""

import ast
import inspect
import re
from pathlib import Path

import pytest

import foliara
from foliara import _foliara

FUNCTIONS = [name for name in foliara.__all__ if inspect.isfunction(getattr(foliara, name))]


def lists_the_table(function, fields, units, ranges, defaults, long_names):
    """The docstring's table: a line a field, its unit, range, default and meaning."""
    lines = {line.split()[0]: line for line in inspect.getdoc(function).splitlines()
             if line.split() and line.split()[0] in fields}
    assert sorted(lines) == sorted(fields)
    for name, line in lines.items():
        low, high = ranges[name]
        columns = re.split(r"\s{2,}", line.strip())
        assert columns == [name, units[name], f"{low:g} to {high:g}", f"{defaults[name]:g}", long_names[name]]


def test_simulate_lists_every_parameter_as_the_table_has_it():
    lists_the_table(foliara.simulate, foliara.FIELDS, foliara.UNITS, foliara.RANGES, foliara.DEFAULTS,
                    foliara.LONG_NAMES)


def test_canopy_lists_every_canopy_parameter_as_the_table_has_it():
    lists_the_table(foliara.canopy, foliara.CANOPY_FIELDS, foliara.CANOPY_UNITS, foliara.CANOPY_RANGES,
                    foliara.CANOPY_DEFAULTS, foliara.CANOPY_LONG_NAMES)


@pytest.mark.parametrize("name", FUNCTIONS)
def test_every_function_documents_each_of_its_arguments(name):
    function = getattr(foliara, name)
    doc = inspect.getdoc(function)
    assert doc and len(doc) > 80, name
    for argument in inspect.signature(function).parameters:
        assert re.search(rf"\b{argument}\b", doc), f"{name} does not say what {argument} is"


def compiled_signature(function):
    """The argument names pybind11 writes on the first line of the docstring."""
    first = function.__doc__.splitlines()[0]
    inside = first[first.index("(") + 1:first.rindex(")")]
    names = [part.strip().split(":")[0].split("=")[0].strip() for part in inside.split(",")]
    return [n.lstrip("*") for n in names if n and n != "*"]


def test_stubs_of_the_compiled_module_match_it():
    stub = ast.parse((Path(_foliara.__file__).parent / "_foliara.pyi").read_text())
    functions = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
    constants = {node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)}
    classes = {node.name for node in stub.body if isinstance(node, ast.ClassDef)}
    public = {name for name in dir(_foliara) if not name.startswith("_")}
    assert set(functions) | constants | classes == public
    for name, node in functions.items():
        arguments = node.args
        stubbed = [a.arg for a in arguments.args + arguments.kwonlyargs]
        if arguments.kwarg:
            stubbed.append("kwargs")
        assert stubbed == compiled_signature(getattr(_foliara, name)), name


def test_the_package_shows_what_it_offers_and_not_what_it_imports():
    shown = set(dir(foliara))
    assert shown == set(foliara.__all__) | {"__version__"}
    assert not shown & {"np", "Any", "Optional", "Mapping", "Union", "annotations", "pieces", "progress_bar"}
    for name in foliara.__all__:
        assert hasattr(foliara, name), name


def test_the_result_types_have_the_keys_the_functions_return():
    leaf = foliara.simulate()
    assert set(leaf) == set(foliara.LeafSpectra.__annotations__)
    assert set(foliara.simulate(bands="landsat-8")) == set(foliara.BandSpectra.__annotations__)
    fitted = foliara.fit(leaf["wavelength"], leaf["reflectance"], leaf["transmittance"])
    assert set(fitted) == set(foliara.FitResult.__annotations__)
    assert set(fitted["bands"]) == set(foliara.FitResult.__annotations__["bands"].__annotations__)
    assert set(fitted["rmse"]) == {"reflectance", "transmittance"}
    for name in ("parameters", "free", "fitted"):
        assert fitted[name], name
    return_types = {name: inspect.signature(getattr(foliara, name)).return_annotation
                    for name in ("simulate", "fit", "calibrate")}
    assert return_types == {"simulate": "Union[LeafSpectra, BandSpectra]", "fit": "Union[FitResult, CanopyFitResult]",
                            "calibrate": "CalibrationResult"}
    canopy = foliara.canopy(bands="sentinel-2a")
    assert set(foliara.fit(None, canopy["rtoc"], bands="sentinel-2a", canopy=True)) == set(
        foliara.CanopyFitResult.__annotations__)
