"""The Debian package and the pip install, as a user gets them: built, unpacked
into a folder of their own and run from there."""

import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import foliara  # the build folder's, to compare with

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "dependencies"))
from debian_packages import blocks_of, documents, imported_modules, module_files, owning_package  # noqa: E402
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "library_search"))
from elf_files import (assert_planted_library_not_loaded, can_hide_proc, compiler_of,  # noqa: E402
                       linked_elf_files, plant_module, unanchored_entries, without_proc)

BUILD = Path(os.environ["FOLIARA_BUILD"])
SOURCE = Path(os.environ["FOLIARA_SOURCE"])
CMAKE = os.environ["FOLIARA_CMAKE"]
DIST_PACKAGES = "usr/lib/python3/dist-packages"


def run(*command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    assert done.returncode == 0, f"{command}: {done.stderr}"
    return done.stdout


@pytest.fixture(scope="module")
def package():
    run(CMAKE, "--build", str(BUILD), "--target", "package")
    found = sorted(BUILD.glob("foliara_*_*.deb"))
    assert len(found) == 1, found
    return found[0]


@pytest.fixture(scope="module")
def root(package, tmp_path_factory):
    folder = tmp_path_factory.mktemp("root")
    run("dpkg-deb", "-x", str(package), str(folder))
    return folder


def test_package_name_and_contents(package):
    version = run(str(BUILD / "cli" / "foliara-cli"), "--version").split()[-1]
    arch = run("dpkg", "--print-architecture").strip()
    assert package.name == f"foliara_{version}_{arch}.deb"
    listed = {line.split()[-1].lstrip(".") for line in run("dpkg-deb", "-c", str(package)).splitlines()}
    expected = ["/usr/bin/foliara", "/usr/bin/foliara-cli",
                "/usr/share/applications/foliara.desktop",
                "/usr/share/icons/hicolor/16x16/apps/foliara.png",
                "/usr/share/icons/hicolor/32x32/apps/foliara.png",
                "/usr/share/icons/hicolor/48x48/apps/foliara.png",
                "/usr/share/man/man1/foliara.1.gz", "/usr/share/man/man1/foliara-cli.1.gz",
                "/usr/share/doc/foliara/README.md", "/usr/share/doc/foliara/python.md",
                "/usr/share/doc/foliara/copyright",
                f"/{DIST_PACKAGES}/foliara/__init__.py", f"/{DIST_PACKAGES}/foliara/_foliara.pyi"]
    assert [path for path in expected if path not in listed] == []
    assert any(re.fullmatch(rf"/{DIST_PACKAGES}/foliara/_foliara\..*\.so", p) for p in listed)
    assert not [p for p in listed if "__pycache__" in p or p.endswith(".pyc")]
    depends = run("dpkg-deb", "-f", str(package), "Depends")
    for needed in ["libc6", "libstdc++6", "libgomp1", "libqt6widgets6", "python3-numpy"]:
        assert needed in depends


def test_package_names_every_debian_package_its_python_and_its_docs_import(package):
    """What the Python package and the docs' examples import comes with the
    package or is named among its Depends, Recommends or Suggests."""
    sources = [path.read_text(encoding="utf-8") for path in (SOURCE / "python" / "foliara").glob("*.py")]
    sources += [block.code for document in documents(SOURCE) for block in blocks_of(document, SOURCE)
                if block.language == "python"]
    modules = set().union(*map(imported_modules, sources)) - set(sys.stdlib_module_names) - {"foliara", "__future__"}
    files = module_files(modules)
    named = {re.sub(r"[\s(].*", "", entry.strip()) for field in ["Depends", "Recommends", "Suggests"]
             for entry in run("dpkg-deb", "-f", str(package), field).split(",") if entry.strip()}
    unnamed = {module: owning_package(files[module]) for module in sorted(modules)
               if not files[module] or owning_package(files[module]) not in named}
    assert unnamed == {}, f"imported, of packages the .deb does not name: {unnamed}"


def test_unpacked_command_line_runs(root, tmp_path):
    cli = root / "usr/bin/foliara-cli"
    result = run(str(cli), "run", "-q", "-o", "-", "--set", "leafThickness=2.5", cwd=tmp_path)
    lines = result.splitlines()
    assert lines[0] == "W R refl trans" and len(lines) == 422
    built = run(str(BUILD / "cli" / "foliara-cli"), "run", "-q", "-o", "-", "--set",
                "leafThickness=2.5", cwd=tmp_path)
    assert result == built


def help_options(program, *command):
    return set(re.findall(r"(?<![\w-])--?[a-zA-Z][\w-]*", run(program, *command, "--help")))


def test_man_pages_hold_every_command_and_option(root):
    env = dict(os.environ, MANWIDTH="250", LANG="C.UTF-8")
    for program in ["foliara", "foliara-cli"]:
        binary = str(root / "usr/bin" / program)
        page = run("man", "-l", str(root / f"usr/share/man/man1/{program}.1.gz"), env=env)
        page = page.replace("\u2010", "-").replace("\u2212", "-")
        help_text = run(binary, "--help")
        commands = re.findall(r"^  (\w+) ", help_text.split("Subcommands:")[1], re.M) \
            if "Subcommands:" in help_text else []
        wanted = help_options(binary)
        for command in commands:
            assert re.search(rf"^ +{command}$", page, re.M), f"{program}(1) lacks {command}"
            wanted |= help_options(binary, command)
        missing = [option for option in wanted if option not in page]
        assert missing == [], f"{program}(1) lacks {missing}"
        for section in ["SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES"]:
            assert re.search(rf"^{section}$", page, re.M), f"{program}(1) lacks {section}"
    assert re.search(r"^COMMANDS$", page, re.M)


def test_desktop_entry_finds_its_program_and_icons(root):
    entry = root / "usr/share/applications/foliara.desktop"
    run("desktop-file-validate", str(entry))
    fields = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
    assert (root / "usr/bin" / fields["Exec"].split()[0]).is_file()
    for size in [16, 32, 48]:
        icon = root / f"usr/share/icons/hicolor/{size}x{size}/apps/{fields['Icon']}.png"
        assert icon.read_bytes()[16:24] == size.to_bytes(4, "big") * 2, icon


def test_python_package_imports_from_the_unpacked_dist_packages(root, tmp_path):
    script = ("import foliara, json; r = foliara.simulate(leafThickness=2.5);"
              "print(json.dumps([foliara.__file__, foliara.__version__, list(r['reflectance'])]))")
    env = dict(os.environ, PYTHONPATH=str(root / DIST_PACKAGES), PYTHONDONTWRITEBYTECODE="1")
    path, version, reflectance = json.loads(run(sys.executable, "-c", script, env=env, cwd=tmp_path))
    assert Path(path).is_relative_to(root)
    assert version == run(str(root / "usr/bin/foliara-cli"), "--version").split()[-1]
    result = np.loadtxt(run(str(root / "usr/bin/foliara-cli"), "run", "-q", "-o", "-", "--set",
                            "leafThickness=2.5", cwd=tmp_path).splitlines()[1:])
    np.testing.assert_allclose(reflectance, result[:, 2], rtol=0, atol=5e-7)


def test_unpacked_files_search_no_unanchored_folder(root):
    unpacked = linked_elf_files(root)
    assert root / "usr/bin/foliara-cli" in unpacked
    unanchored = unanchored_entries(unpacked)
    assert not unanchored, "\n".join(unanchored)


# (case, the file that loads the library, the library, the arguments of the
# unpacked foliara-cli or of Python)
PLANTED = [
    ("version", "usr/bin/foliara-cli", "libgomp.so.1", ["usr/bin/foliara-cli", "--version"]),
    ("commands module", "usr/lib/foliara/foliara-cli-commands.so", "libz.so.1",
     ["usr/bin/foliara-cli", "bands", "--list"]),
    ("python import", f"{DIST_PACKAGES}/foliara/_foliara.*.so", "libgomp.so.1",
     [sys.executable, "-c", "import foliara"]),
]


@pytest.mark.parametrize("user, library, command", [case[1:] for case in PLANTED],
                         ids=[case[0] for case in PLANTED])
def test_unpacked_programs_load_no_library_of_the_current_folder(root, tmp_path, user, library,
                                                                  command):
    user = next(root.glob(user))
    command = [str(root / command[0]), *command[1:]]  # Python's path stays absolute
    env = dict(os.environ, PYTHONPATH=str(root / DIST_PACKAGES))
    assert_planted_library_not_loaded(command, user, library, tmp_path, compiler_of(BUILD), env)


@pytest.mark.skipif(not can_hide_proc(), reason="cannot mount an empty /proc (needs root)")
def test_unpacked_program_without_proc_runs_no_module_of_the_current_folder(root, tmp_path):
    marker = tmp_path / "loaded-from-here"
    plant_module(tmp_path / "foliara-cli-commands.so", compiler_of(BUILD), marker)
    done = subprocess.run(without_proc([root / "usr/bin/foliara-cli", "bands", "--list"]),
                          cwd=tmp_path, capture_output=True, text=True)
    assert not marker.exists(), "the unpacked foliara-cli ran the module of the folder it ran in"
    assert done.returncode == 0, done.stderr
    assert done.stdout == run(str(BUILD / "cli" / "foliara-cli"), "bands", "--list")


@pytest.mark.skipif(shutil.which("lintian") is None, reason="lintian is not installed")
def test_lintian_finds_no_error(package):
    done = subprocess.run(["lintian", "--tag-display-limit", "0", str(package)],
                          capture_output=True, text=True)
    errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
    assert errors == [], "\n".join(errors)


def test_pip_installs_into_a_virtual_environment(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(SOURCE, source, ignore=shutil.ignore_patterns("build*", ".git", "__pycache__"))
    run(sys.executable, "-m", "venv", "--system-site-packages", str(tmp_path / "venv"))
    python = str(tmp_path / "venv/bin/python")
    # Nothing from the network nor from a local wheel folder: Debian's packages only.
    env = {k: v for k, v in os.environ.items() if not k.startswith("PIP_")}
    env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    run(python, "-m", "pip", "install", "--no-build-isolation", str(source), env=env, cwd=tmp_path)
    script = ("import foliara, json; print(json.dumps([foliara.__file__,"
              "foliara.simulate_batch({'leafThickness': [2.5]})[0].tolist()]))")
    env.pop("PYTHONPATH", None)
    path, spectra = json.loads(run(python, "-c", script, env=env, cwd=tmp_path))
    assert Path(path).is_relative_to(tmp_path / "venv")
    assert Path(path).with_name("_foliara.pyi").is_file()
    np.testing.assert_array_equal(spectra, foliara.simulate_batch({"leafThickness": [2.5]})[0])
