"""What the loader is told about a folder's programs and modules: the ELF
files in it, their search paths (RUNPATH and RPATH) and the symbols they take
from a library; and a stand-in for such a library that leaves a marker when
it is loaded."""

import os
import re
import subprocess
from pathlib import Path

# An entry that names no folder of its own: glibc reads an empty one as the
# current folder and a relative one from it. $ORIGIN is the object's folder.
ANCHORED = re.compile(r"^(/|\$ORIGIN\b|\$\{ORIGIN\})")


def readelf(*arguments):
    done = subprocess.run(["readelf", "-W", *map(str, arguments)], capture_output=True, text=True)
    assert done.returncode == 0, f"readelf {arguments}: {done.stderr}"
    return done.stdout


def linked_elf_files(folder):
    """The programs and shared objects under folder (not objects to be linked,
    nor CMake's compiler probes)."""
    found = []
    for path in sorted(Path(folder).rglob("*")):
        # CPack's staging folder is the package's, which its own test reads,
        # and which `make package` rewrites while other tests run.
        if not path.is_file() or path.is_symlink() or {"CMakeFiles", "_CPack_Packages"} & set(path.parts):
            continue
        with open(path, "rb") as file:
            header = file.read(18)
        # e_type 2 (ET_EXEC) or 3 (ET_DYN), little-endian
        if header[:4] == b"\x7fELF" and header[16] in (2, 3) and header[17] == 0:
            found.append(path)
    return found


def search_path_entries(path):
    """Each (tag, entry) of the file's RUNPATH and RPATH."""
    entries = []
    for tag, value in re.findall(r"\((RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]",
                                 readelf("-d", path)):
        entries += [(tag, entry) for entry in value.split(":")]
    return entries


def unanchored_entries(paths):
    """'file: RUNPATH entry' for every empty or relative entry of the files."""
    return [f"{path}: {tag} entry {entry!r}" for path in paths
            for tag, entry in search_path_entries(path) if not ANCHORED.match(entry)]


def loaded_with(path):
    """{soname: file} of the libraries the loader brings with path, as ldd lists them."""
    done = subprocess.run(["ldd", str(path)], capture_output=True, text=True)
    assert done.returncode == 0, f"ldd {path}: {done.stderr}"
    return dict(re.findall(r"^\s*(\S+) => (/\S+)", done.stdout, re.MULTILINE))


def exported_symbols(path):
    """(kind, size, name, version) of every symbol the library defines for
    others, in its default version ('' for none)."""
    exported = []
    for size, kind, name, version in re.findall(
            r"^\s*\d+: [0-9a-f]+\s+(\d+)\s+(FUNC|OBJECT)\s+(?:GLOBAL|WEAK)\s+DEFAULT\s+\d+\s+"
            r"([^@\s]+)(?:@@(\S+))?$", readelf("--dyn-syms", path), re.MULTILINE):
        exported.append((kind, int(size), name, version))
    return exported


def compiler_of(build):
    """The C++ compiler the build folder was configured with."""
    cache = (Path(build) / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_CXX_COMPILER:\w+=(.+)$", cache, re.MULTILINE).group(1)


def marking_constructor(marker):
    """C source of mark(), which appends a line to the file marker, and of a
    constructor that calls it."""
    return ("#include <fcntl.h>\n#include <unistd.h>\n"
            "static void mark(void) {\n"
            f"    int fd = open(\"{marker}\", O_WRONLY | O_CREAT | O_APPEND, 0644);\n"
            "    if (fd >= 0) { (void)!write(fd, \"loaded\\n\", 7); close(fd); }\n}\n"
            "__attribute__((constructor)) static void planted(void) { mark(); }\n")


def compile_shared(source_text, output, compiler, *options):
    source = Path(output).with_suffix(".planted.c")
    source.write_text(source_text)
    done = subprocess.run([compiler, "-x", "c", "-shared", "-fPIC", "-fno-builtin", "-w",
                           "-o", str(output), str(source), *options], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    source.unlink()
    return output


def plant_module(path, compiler, marker, status=42):
    """Writes a module at path with foliara-cli's module entries, which, like
    its constructor, mark the file marker; the commands' entry returns status."""
    return compile_shared(marking_constructor(marker)
                          + f"int foliaraCommandLine(int c, char** v) {{ mark(); return {status}; }}\n"
                          + "void foliaraPlotImagePng(void* r, int o, void* p) { mark(); }\n",
                          path, compiler)


def plant_library(folder, library, user, compiler, marker):
    """Writes folder/library: a stand-in for the library that user (an ELF
    file) loads, exporting what the real one exports in the same versions,
    whose constructor appends a line to the file marker when it is loaded."""
    folder = Path(folder)
    real = loaded_with(user)[library]
    exported = exported_symbols(real)
    assert exported, f"{real} exports nothing"
    versions = {}
    for _, _, name, version in exported:
        versions.setdefault(version, []).append(name)
    source_text = marking_constructor(marker) + "".join(
        f"int {name}(void) {{ return 0; }}\n" if kind == "FUNC" else f"char {name}[{max(size, 1)}];\n"
        for kind, size, name, _ in exported)
    script = folder / "planted.map"
    # Unversioned exports go into the first version; references without a
    # version accept any.
    named = sorted(version for version in versions if version)
    nodes = {version: versions[version] for version in named}
    if named:
        nodes[named[0]] = nodes[named[0]] + versions.get("", [])
    script.write_text("".join(f"{version} {{ {''.join(f'{name}; ' for name in names)}}};\n"
                              for version, names in nodes.items()))
    options = [f"-Wl,-soname,{library}"] + ([f"-Wl,--version-script={script}"] if named else [])
    output = compile_shared(source_text, folder / library, compiler, *options)
    script.unlink()
    return output


def assert_planted_library_not_loaded(command, user, library, folder, compiler, env):
    """Runs command in folder, which holds a stand-in for the library user
    loads: it succeeds without loading it, and loads it where the library is
    looked for (so that the stand-in is one it would take)."""
    marker = Path(folder) / "loaded-from-here"
    plant_library(folder, library, user, compiler, marker)
    env = {key: value for key, value in env.items() if key != "LD_LIBRARY_PATH"}
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True)
    assert not marker.exists(), f"{command} loaded the {library} of the folder it ran in"
    assert done.returncode == 0, done.stderr
    subprocess.run(command, cwd=folder, env=dict(env, LD_LIBRARY_PATH=str(folder)),
                   capture_output=True)
    assert marker.exists(), f"the planted {library} is not one that {command} would load"


def without_proc(command):
    """command, run in a mount namespace of its own whose /proc is empty."""
    return ["unshare", "-m", "sh", "-c", 'mount -t tmpfs none /proc && exec "$@"', "sh",
            *map(str, command)]


def can_hide_proc():
    return subprocess.run(without_proc(["true"]), capture_output=True).returncode == 0


def started_through_a_descriptor(command):
    """command, started from a descriptor of its program's file (fexecve), so
    that the path it was started by is /dev/fd/N."""
    return ["/usr/bin/python3", "-c",
            "import os, sys; os.execve(os.open(sys.argv[1], os.O_RDONLY), sys.argv[1:], os.environ)",
            *map(str, command)]
