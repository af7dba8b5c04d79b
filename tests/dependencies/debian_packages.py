"""What the tree needs from Debian, against what scripts/install-deps installs.

Two kinds of needs are found:
- the modules that the tracked Python files and the Python blocks that the
  docs test runs import (the standard library's and the project's own
  excepted), each resolved by Debian's /usr/bin/python3 to the file it would
  load, and that file by `dpkg -S` to its package, which install-deps must
  list;
- the programs that the `sh` blocks the docs test runs call, each found on
  Debian's standard PATH and resolved by `dpkg -S` to a package that
  install-deps lists, that one of those depends on, or that every Debian
  system has (Essential, or of priority required).
"""

import ast
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "docs"))
from code_blocks import blocks_of, runs  # noqa: E402

DEBIAN_PYTHON = "/usr/bin/python3"
DEBIAN_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
PROJECT_MODULES = {"foliara"}


@dataclass(frozen=True)
class Need:
    """A module or program, and where the tree asks for it."""
    kind: str  # "module" or "program"
    name: str
    where: str


def listed_packages(install_deps):
    """The packages that install-deps installs, as its --list prints them."""
    done = subprocess.run(["bash", str(install_deps), "--list"], capture_output=True, text=True, check=True)
    return set(done.stdout.split())


def tracked_python_files(source):
    """The tree's Python files: git's list in a clone, else every .py outside build folders."""
    if (source / ".git").exists() and shutil.which("git"):
        done = subprocess.run(["git", "-C", str(source), "ls-files", "-z", "*.py"],
                              capture_output=True, text=True, check=True)
        return [source / name for name in done.stdout.split("\0") if name]
    return [path for path in source.rglob("*.py")
            if not any(part.startswith("build") for part in path.relative_to(source).parts)]


def documents(source):
    return [source / "README.md", *sorted((source / "docs").glob("**/*.md"))]


def python_sources(source):
    """(where, code) of every tracked Python file and of every Python block the
    docs test runs or writes as a file that a later block runs."""
    for path in tracked_python_files(source):
        yield str(path.relative_to(source)), path.read_text(encoding="utf-8")
    for document in documents(source):
        for block in blocks_of(document, source):
            if block.language == "python" and (runs(block) or block.attribute("file")):
                yield block.where(), block.code


def imported_modules(code):
    """The top-level names of the modules a piece of Python imports, by a
    statement or by a literal name given to import_module or importorskip."""
    names = set()
    for node in ast.walk(ast.parse(code)):
        if isinstance(node, ast.Import):
            names.update(alias.name.split(".")[0] for alias in node.names)
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            names.add(node.module.split(".")[0])
        elif (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
              and node.func.attr in {"import_module", "importorskip"}
              and node.args and isinstance(node.args[0], ast.Constant) and isinstance(node.args[0].value, str)):
            names.add(node.args[0].value.split(".")[0])
    return names


def own_modules(source):
    """The modules that the tree itself holds: the package, and every file or
    package folder that a test or tool imports from beside it."""
    names = set(PROJECT_MODULES)
    for path in tracked_python_files(source):
        names.add(path.stem)
        if path.name == "__init__.py":
            names.add(path.parent.name)
    return names


def module_needs(source):
    own = own_modules(source) | {"__future__"}
    standard = set(sys.stdlib_module_names)
    for where, code in python_sources(source):
        for name in sorted(imported_modules(code) - own - standard):
            yield Need("module", name, where)


def module_files(names):
    """The file (or folder) Debian's Python would load for each module, None
    for one it cannot find; without the caller's PYTHONPATH or user site."""
    finder = ("import importlib.util, json, sys\n"
              "found = {}\n"
              "for name in sys.argv[1:]:\n"
              "    spec = importlib.util.find_spec(name)\n"
              "    found[name] = spec and (spec.origin if spec.has_location else\n"
              "                            next(iter(spec.submodule_search_locations or []), None))\n"
              "print(json.dumps(found))\n")
    done = subprocess.run([DEBIAN_PYTHON, "-E", "-s", "-c", finder, *sorted(names)],
                          capture_output=True, text=True, check=True, env={"PATH": DEBIAN_PATH})
    return json.loads(done.stdout)


HEREDOC = re.compile(r"<<-?\s*(['\"]?)(\w+)\1")
COMMAND_STARTS = {"|", "||", "&&", ";", "&", "|&", ";;"}
WRAPPERS = {"sudo", "env", "exec", "nohup", "time", "command", "xargs", "nice"}
# After these keywords, the words up to the next separator are names and values, not commands.
NOT_COMMANDS_UNTIL_SEPARATOR = {"for", "case", "select", "in"}


def shell_words():
    """bash's builtins and keywords, which no package provides."""
    done = subprocess.run(["bash", "-c", "compgen -b; compgen -k"], capture_output=True, text=True, check=True)
    return set(done.stdout.split())


def command_lines(code):
    """The lines of a shell block that bash reads as commands: continuations
    joined, comments and here-documents left out."""
    lines, ending = [], None
    for line in code.replace("\\\n", " ").splitlines():
        if ending is not None:
            if line.strip() == ending:
                ending = None
            continue
        heredoc = HEREDOC.search(line)
        if heredoc:
            ending = heredoc.group(2)
        lines.append(re.sub(r"(^|\s)#.*$", "", line))
    return lines


def called_programs(code, builtins):
    """The programs a shell block calls: the first word of each simple
    command (after a separator, `$(`, `<(` or a keyword), past assignments
    and wrappers such as sudo or xargs, which are called too."""
    programs = set()
    for line in command_lines(code):
        lexer = shlex.shlex(line, posix=True, punctuation_chars=True)
        lexer.whitespace_split = False
        try:
            tokens = list(lexer)
        except ValueError:
            tokens = line.split()
        expecting, skip = True, False
        for token in tokens:
            if skip:
                skip = False
            elif set(token) <= set("();<>|&"):
                if token in COMMAND_STARTS or token.endswith("("):
                    expecting = True
                elif "<" in token or ">" in token:
                    skip = True
            elif not expecting or re.match(r"^\w+=", token) or token == "$" or token.startswith("-"):
                continue
            elif token in NOT_COMMANDS_UNTIL_SEPARATOR:
                expecting = False
            elif token in builtins:
                expecting = token in WRAPPERS or token in {"if", "then", "else", "elif", "do", "while",
                                                           "until", "!", "{", "}", "[[", "]]"}
            else:
                programs.add(token)
                expecting = token in WRAPPERS
    return programs


def program_needs(source):
    builtins = shell_words()
    for document in documents(source):
        for block in blocks_of(document, source):
            if block.language in {"sh", "bash"} and runs(block):
                for program in sorted(called_programs(block.code, builtins)):
                    # A relative path (build/cli/foliara-cli, ./script.sh) is the project's own.
                    if program.startswith("/") or ("/" not in program and program != "foliara-cli"):
                        yield Need("program", program, block.where())


def owning_package(path):
    """The Debian package that installed a file, trying the names a merged /usr gives it; None if none did."""
    path = Path(path)
    candidates = [path]
    while path.is_symlink():
        path = path.parent / os.readlink(path)
        candidates.append(path)
    candidates.append(Path(os.path.realpath(candidates[0])))
    for candidate in list(candidates):
        text = str(candidate)
        if text.startswith("/usr/"):
            candidates.append(Path(text[len("/usr"):]))
        elif text.startswith(("/bin/", "/sbin/", "/lib")):
            candidates.append(Path("/usr" + text))
    for candidate in candidates:
        done = subprocess.run(["dpkg", "-S", str(os.path.normpath(candidate))], capture_output=True, text=True)
        for line in done.stdout.splitlines():
            if not line.startswith("diversion by") and ": " in line:
                return line.split(": ")[0].split(",")[0].split(":")[0].strip()
    return None


def installed_packages():
    """Every installed package: its dependencies (Depends and Pre-Depends, each
    alternative), what it provides, and whether every Debian system has it."""
    fields = "${Package}\t${Status}\t${Depends}, ${Pre-Depends}\t${Provides}\t${Essential}\t${Priority}\n"
    done = subprocess.run(["dpkg-query", "-W", "-f", fields], capture_output=True, text=True, check=True)
    packages, providers = {}, {}
    for line in done.stdout.splitlines():
        name, status, depends, provides, essential, priority = line.split("\t")
        if not status.endswith(" installed"):
            continue
        names = {re.sub(r"[\s:(].*", "", alternative.strip())
                 for alternative in re.split(r"[,|]", depends) if alternative.strip()}
        packages[name] = {"depends": names, "base": essential == "yes" or priority == "required"}
        for provided in re.split(r",", provides):
            if provided.strip():
                providers.setdefault(re.sub(r"[\s:(].*", "", provided.strip()), set()).add(name)
    return packages, providers


def dependency_closure(listed, packages, providers):
    """The listed packages and every installed package they depend on, directly or not."""
    reached, queue = set(), list(listed)
    while queue:
        name = queue.pop()
        if name in reached:
            continue
        reached.add(name)
        for dependency in packages.get(name, {}).get("depends", ()):
            queue.extend({dependency} | providers.get(dependency, set()))
    return reached


def unmet_needs(source, install_deps):
    """A sentence for each module or program that install-deps does not bring."""
    listed = listed_packages(install_deps)
    script = install_deps.relative_to(source) if install_deps.is_relative_to(source) else install_deps
    modules = list(module_needs(source))
    programs = list(program_needs(source))
    files = module_files({need.name for need in modules})
    packages, providers = installed_packages()
    reachable = dependency_closure(listed, packages, providers)
    base = {name for name, package in packages.items() if package["base"]}
    problems = []
    for need in modules:
        file = files.get(need.name)
        package = file and owning_package(file)
        if not file:
            problems.append(f"{need.where} imports {need.name}, which {DEBIAN_PYTHON} cannot find: "
                            f"add the Debian package that provides it to {script}")
        elif not package:
            problems.append(f"{need.where} imports {need.name} from {file}, which no Debian package installed: "
                            f"add the Debian package that provides it to {script}")
        elif package not in listed:
            problems.append(f"{need.where} imports {need.name}, of the Debian package {package}, "
                            f"which {script} does not list")
    for need in programs:
        file = shutil.which(need.name, path=DEBIAN_PATH)
        package = file and owning_package(file)
        if not file:
            problems.append(f"{need.where} calls {need.name}, which is not on Debian's PATH: "
                            f"add the Debian package that provides it to {script}")
        elif not package:
            problems.append(f"{need.where} calls {need.name} ({file}), which no Debian package installed")
        elif package not in reachable and package not in base:
            problems.append(f"{need.where} calls {need.name}, of the Debian package {package}, which "
                            f"{script} does not list and no package it lists depends on")
    return problems
