"""The source tree has no arrow that its architecture forbids, and the check
finds one planted in a copy of a folder."""

import shutil
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
from include_arrows import ALLOWED, forbidden_arrows  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]


def test_the_tree_has_no_forbidden_arrow():
    assert forbidden_arrows(ROOT) == []


@pytest.fixture
def tree(tmp_path):
    """A copy of the tree's folders, to plant includes in."""
    for folder in {room.split("/")[0] for room in ALLOWED}:
        shutil.copytree(ROOT / folder, tmp_path / folder,
                        ignore=shutil.ignore_patterns("__pycache__", "*.so"))
    return tmp_path


def plant(tree, file, include):
    path = tree / file
    path.write_text(include + "\n" + path.read_text(encoding="utf-8"), encoding="utf-8")


@pytest.mark.parametrize("file, include, target", [
    ("model/leaf_optics.h", '#include "data/output_file.h"', "data"),
    ("model/batch_engine.cpp", '#include "inversion/spectrum_fit.h"', "inversion"),
    ("model/leaf_optics.cpp", '#include "model/canopy/canopy_spectra.h"', "model/canopy"),
    ("model/canopy/hot_spot.cpp", '#include "data/output_file.h"', "data"),
    ("model/leaf_parameters.cpp", '#include "text/quoted_input.h"', "text"),
    ("text/quoted_input.cpp", '#include "model/leaf_parameters.h"', "model"),
    ("text/number_text.h", '#include "data/output_file.h"', "data"),
    ("data/output_file.cpp", '#include "cli/commands.h"', "cli"),
    ("data/tables/builtin_tables.h", '#include "data/coefficient_spectra.h"', "data"),
    ("data/tables/shipped_sensors.cpp", '#include "inversion/fit_settings.h"', "inversion"),
    ("data/table_writer.cpp", '#include "data/netcdf/netcdf_table.h"', "data/netcdf"),
    ("cli/batch_command.cpp", '#include "data/netcdf/netcdf_columns.h"', "data/netcdf"),
    ("data/netcdf/netcdf_table.cpp", '#include "settings/option_table.h"', "settings"),
    ("data/table_writer.h", '#include "ui/ui_texts.h"', "ui"),
    ("inversion/spectrum_fit.cpp", '#include "data/output_file.h"', "data"),
    ("inversion/fit_settings.h", '#include "platform/dialog.h"', "platform"),
    ("settings/fit_settings_from.cpp", '#include "cli/commands.h"', "cli"),
    ("settings/option_table.h", '#include "report/fit_report.h"', "report"),
    ("platform/dialog.cpp", '#include "res/resources.h"', "res"),
    ("platform/wnd.h", '#include "ui/ui_texts.h"', "ui"),
    ("cli/batch_command.cpp", '#include "ui/ui_texts.h"', "ui"),
    ("python/foliara_module.cpp", '#  include "cli/commands.h"', "cli"),
    ("ui/leaf_dlg.cpp", '#include <QWidget>', "the toolkit"),
    ("data/result_file.h", '#include <QtCore/QString>', "the toolkit"),
    ("tests/batch_engine_test.cpp", '#include "bench/lower_bound_kernel.h"', "bench"),
])
def test_a_planted_forbidden_include_is_found_where_it_stands(tree, file, include, target):
    plant(tree, file, include)
    assert [(name, number, found) for name, number, found, _ in forbidden_arrows(tree)] == \
        [(file, 1, target)]


def test_an_arrow_down_the_floors_is_allowed(tree):
    plant(tree, "ui/leaf_dlg.cpp", '#include "inversion/spectrum_fit.h"')
    plant(tree, "model/canopy/canopy_spectra.cpp", '#include "model/leaf_optics.h"')
    plant(tree, "cli/fit_command.cpp", '#include "model/canopy/canopy_spectra.h"')
    plant(tree, "cli/fit_command.cpp", '#include "settings/fit_settings_from.h"')
    plant(tree, "data/leaf_table.cpp", '#include "text/list_items.h"')
    plant(tree, "data/tables/calibrated_tables.h", '#include "text/quoted_input.h"')
    plant(tree, "report/fits_table.h", '#include "data/tables/builtin_tables.h"')
    plant(tree, "data/netcdf/hdf5_thread.h", '#include "data/output_file.h"')
    plant(tree, "python/fit_bindings.cpp", '#include "text/number_text.h"')
    plant(tree, "cli/plot_drawing_module.cpp", '#include "ui/leaf_dlg.h"')
    plant(tree, "tests/leaf_optics_test.cpp", '#include "ui/leaf_dlg.h"')
    plant(tree, "bench/batch_bench.cpp", '#include "tests/test_support.h"')
    assert forbidden_arrows(tree) == []


def test_no_test_builds_a_file_of_the_benchmarks():
    builds = [path for path in (ROOT / "tests").rglob("CMakeLists.txt")
              if "bench/" in path.read_text(encoding="utf-8")]
    assert builds == []
