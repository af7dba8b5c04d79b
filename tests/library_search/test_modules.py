"""foliara-cli loads its modules (the commands, the plot's drawing) only from
beside itself or lib/foliara of its prefix, never from the folder it runs
in, and only a whole module of its very build: anything else is refused with
a message naming the file, before any of its code runs."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
from elf_files import (can_hide_proc, compiler_of, plant_module, readelf,  # noqa: E402
                       started_through_a_descriptor, without_proc)

BUILD = Path(os.environ["FOLIARA_BUILD"])
CLI = BUILD / "cli" / "foliara-cli"
COMMANDS = "foliara-cli-commands.so"
DRAWING = "foliara-plot-drawing.so"
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen")


# The sanitizers' runtime reads its options and, at exit, the threads of the
# process from /proc: without it a sanitizer build stops every run as
# failed, whatever the program did, so that build runs the cases with /proc.
SANITIZED = os.environ.get("FOLIARA_SANITIZED") == "1"


def run(command, folder):
    return subprocess.run(list(map(str, command)), cwd=folder, env=ENV, capture_output=True,
                          text=True)


def bands_list():
    return run([CLI, "bands", "--list"], BUILD).stdout


# (case, the module planted in the current folder, how foliara-cli is started,
# its arguments, whether it still finds its own module)
WITHOUT_PROC = [
    ("commands", COMMANDS, lambda command: command, ["bands", "--list"], True),
    ("plot drawing", DRAWING, lambda command: command, ["plot", "-q", "-o", "p.png"], True),
    ("commands, program started through a descriptor", COMMANDS, started_through_a_descriptor,
     ["bands", "--list"], False),
]


@pytest.mark.skipif(not can_hide_proc(), reason="cannot mount an empty /proc (needs root)")
@pytest.mark.skipif(SANITIZED, reason="the sanitizers' runtime needs /proc")
@pytest.mark.parametrize("module, start, arguments, finds_its_own",
                         [case[1:] for case in WITHOUT_PROC], ids=[case[0] for case in WITHOUT_PROC])
def test_without_proc_a_module_of_the_current_folder_is_not_loaded(tmp_path, module, start, arguments,
                                                                   finds_its_own):
    marker = tmp_path / "loaded-from-here"
    plant_module(tmp_path / module, compiler_of(BUILD), marker)
    done = run(without_proc(start([CLI, *arguments])), tmp_path)
    assert not marker.exists(), f"{arguments} ran the {module} of the folder it ran in"
    if finds_its_own:
        assert done.returncode == 0, done.stderr
        if arguments[0] == "bands":
            assert done.stdout == bands_list()
    else:
        assert done.returncode == 1, done.stderr
        assert "cannot tell where it is installed" in done.stderr, done.stderr


def build_id_of(path):
    return readelf("-n", path).split("Build ID: ")[1].split()[0]


def another_build(module, copy):
    """The module with one byte of its build identity changed: what another
    link of the same code would be."""
    data = bytearray(module.read_bytes())
    where = data.find(bytes.fromhex(build_id_of(module)))
    data[where] ^= 0xFF
    copy.write_bytes(data)


def loaded_extent(module):
    """Where the module's last loaded segment ends in its file: the loader
    maps every page up to there (the debugging data after it is not)."""
    return max(int(offset, 16) + int(size, 16) for offset, size in
               re.findall(r"^\s*LOAD\s+(0x[0-9a-f]+)\s+\S+\s+\S+\s+(0x[0-9a-f]+)",
                          readelf("-l", module), re.MULTILINE))


def truncated(keep):
    """The module cut to keep(its loaded extent) bytes."""
    def make(module, copy):
        copy.write_bytes(module.read_bytes()[:keep(loaded_extent(module))])
    return make


# (case, which module, how its file is made from the real one, what the message says)
REFUSED = [
    ("commands of another program", COMMANDS,
     lambda module, copy: plant_module(copy, compiler_of(BUILD), copy.with_name("marker")),
     "not of this build"),
    ("commands of another build", COMMANDS, another_build, "not of this build"),
    ("commands cut to its header", COMMANDS, truncated(lambda extent: 64), "truncated"),
    ("commands cut in its first page", COMMANDS, truncated(lambda extent: 2000), "truncated"),
    ("commands cut at half its code", COMMANDS, truncated(lambda extent: extent // 2), "truncated"),
    ("commands a byte short", COMMANDS, truncated(lambda extent: extent - 1), "truncated"),
    ("commands empty", COMMANDS, lambda module, copy: copy.write_bytes(b""), "not a module"),
    ("commands a text", COMMANDS, lambda module, copy: copy.write_text("#!/bin/sh\nexit 42\n"),
     "not a module"),
    ("commands a folder", COMMANDS, lambda module, copy: copy.mkdir(), "not a module"),
    ("commands a pipe", COMMANDS, lambda module, copy: os.mkfifo(copy), "not a module"),
    ("plot drawing of another build", DRAWING, another_build, "not of this build"),
    ("plot drawing cut at half its code", DRAWING, truncated(lambda extent: extent // 2), "truncated"),
]


@pytest.fixture
def installed(tmp_path):
    """A copy of foliara-cli with its modules beside it, in a folder of its own."""
    folder = tmp_path / "bin"
    folder.mkdir()
    for name in ["foliara-cli", COMMANDS, DRAWING]:
        shutil.copy2(BUILD / "cli" / name, folder / name)
    return folder


def test_a_copy_of_the_program_and_its_modules_runs(installed):
    assert run([installed / "foliara-cli", "bands", "--list"], installed).stdout == bands_list()
    done = run([installed / "foliara-cli", "plot", "-q", "-o", "p.png"], installed)
    assert done.returncode == 0 and (installed / "p.png").stat().st_size > 0, done.stderr


@pytest.mark.parametrize("module, make, reason", [case[1:] for case in REFUSED],
                         ids=[case[0] for case in REFUSED])
def test_a_module_not_whole_or_not_of_this_build_is_refused(installed, module, make, reason):
    path = installed / module
    real = path.with_name("real")
    path.rename(real)
    make(real, path)
    arguments = ["bands", "--list"] if module == COMMANDS else ["plot", "-q", "-o", "p.png"]
    done = subprocess.run([str(installed / "foliara-cli"), *arguments], cwd=installed, env=ENV,
                          capture_output=True, text=True, timeout=20)
    assert done.returncode == 1, f"status {done.returncode}: {done.stderr}"
    assert str(path) in done.stderr and reason in done.stderr, done.stderr
    assert done.stdout == ""
    assert not (installed / "marker").exists(), "the module's code ran"
