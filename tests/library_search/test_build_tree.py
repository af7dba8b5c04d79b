"""The build tree's programs and modules load nothing from the folder they
are run in: no search path of theirs names it, and a library planted there
is not loaded."""

import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
from elf_files import (assert_planted_library_not_loaded, compiler_of,  # noqa: E402
                       linked_elf_files, unanchored_entries)

BUILD = Path(os.environ["FOLIARA_BUILD"])
CLI = BUILD / "cli" / "foliara-cli"
COMMANDS = BUILD / "cli" / "foliara-cli-commands.so"
# A build with the sanitizers has no Python module.
EXTENSION = next((BUILD / "python" / "foliara").glob("_foliara*.so"), None)
PYTHON = "/usr/bin/python3"


def test_no_built_file_searches_the_current_folder():
    built = linked_elf_files(BUILD)
    for expected in [CLI, COMMANDS, BUILD / "cli" / "foliara-plot-drawing.so", BUILD / "ui" / "foliara",
                     *([EXTENSION] if EXTENSION else [])]:
        assert expected in built
    unanchored = unanchored_entries(built)
    assert not unanchored, "\n".join(unanchored)


# (case, the file that loads the library, the library, the command run)
PLANTED = [
    ("version", CLI, "libgomp.so.1", [str(CLI), "--version"]),
    ("run", CLI, "libgomp.so.1", [str(CLI), "run", "-q", "-o", "-"]),
    ("commands module", COMMANDS, "libz.so.1", [str(CLI), "bands", "--list"]),
] + ([("python import", EXTENSION, "libgomp.so.1", [PYTHON, "-c", "import foliara"])] if EXTENSION else [])


@pytest.mark.parametrize("user, library, command", [case[1:] for case in PLANTED],
                         ids=[case[0] for case in PLANTED])
def test_a_library_in_the_current_folder_is_not_loaded(tmp_path, user, library, command):
    assert_planted_library_not_loaded(command, user, library, tmp_path, compiler_of(BUILD),
                                      dict(os.environ, PYTHONPATH=str(BUILD / "python")))
