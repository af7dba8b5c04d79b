"""Every code block of README.md and docs/*.md runs, and shows what it prints.

The blocks of one document run in order, in one fresh folder, as a reader
who types them one after the other would: `sh` (and `bash`) blocks with bash
(-e -u -o pipefail), `foliara-cli` and `python3` of this build first on the
PATH; `python` blocks in one Python session per document, so that a block
uses the names of the blocks before it. The folder holds `build` and `tools`
(links to this build and the source's tools), as the root of a built clone.

The info string of a fence says what a block is:
- ```python, ```sh, ```bash: code, run.
- ```<language> illustrative: code that cannot run in a test (it needs root,
  a cluster, the network, a display, or is a synopsis); not run, but its
  syntax is checked (Python compiles, bash -n).
- ```<language> file=NAME: the content of the file NAME, written into the
  folder, not run (a later block runs or reads it).
- ```output: what the block before it prints on its standard output, line by
  line (trailing blanks ignored); a line `...` alone stands for any number of
  lines. ```output tolerance=1e-5: each number printed within that relative
  distance of the one shown, for the results of a fit, whose last digits
  depend on the processor (the mathematical library's variants for its
  instruction set round differently, and the fit's path follows).
- ```text (or csv, json, ini): a listing, not code.
A fence without an info string fails the test: say which of these it is.
"""

import json
import os
import re
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
from code_blocks import RUN, blocks_of  # noqa: E402

SOURCE = Path(os.environ["FOLIARA_SOURCE"])
BUILD = Path(os.environ["FOLIARA_BUILD"])
DOCUMENTS = [SOURCE / "README.md", *sorted((SOURCE / "docs").glob("**/*.md"))]
TIMEOUT = 300
HOW_TO_FIX = textwrap.dedent("""\
    How to fix: the blocks of a document run in order in one fresh folder (see
    tests/docs/test_code_blocks.py). Make the block run there, correct its
    ```output block to what it prints now, or, only if it cannot run in a test
    (root, a cluster, the network, a display, a synopsis), mark it
    ```<language> illustrative.""")


NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def line_matches(shown, printed, tolerance):
    """A line printed against the line shown: the same text, or with a
    tolerance the same words between numbers, each number within it of the
    one shown."""
    shown, printed = shown.rstrip(), printed.rstrip()
    if not tolerance or shown == printed:
        return shown == printed
    shown_numbers, printed_numbers = NUMBER.findall(shown), NUMBER.findall(printed)
    return [part.split() for part in NUMBER.split(shown)] == [part.split() for part in NUMBER.split(printed)] \
        and all(abs(float(a) - float(b)) <= tolerance * max(abs(float(a)), abs(float(b)))
                for a, b in zip(shown_numbers, printed_numbers))


def matches(expected, actual, tolerance=0.0):
    """The lines printed against the lines shown, `...` standing for any lines."""
    if not expected:
        return not actual
    if expected[0].strip() == "...":
        return any(matches(expected[1:], actual[skip:], tolerance) for skip in range(len(actual) + 1))
    return bool(actual) and line_matches(expected[0], actual[0], tolerance) \
        and matches(expected[1:], actual[1:], tolerance)


SESSION = textwrap.dedent("""\
    import contextlib, io, json, sys, traceback
    protocol = sys.stdout
    namespace = {"__name__": "__main__"}
    for request in sys.stdin:
        code = json.loads(request)
        printed, error = io.StringIO(), None
        try:
            with contextlib.redirect_stdout(printed):
                exec(compile(code["source"], code["name"], "exec"), namespace)
        except BaseException:
            error = traceback.format_exc(limit=-4)
        protocol.write(json.dumps({"stdout": printed.getvalue(), "error": error}) + "\\n")
        protocol.flush()
    """)


class PythonSession:
    """One interpreter for the Python blocks of a document, as a notebook's kernel."""

    def __init__(self, folder, environment):
        self.process = subprocess.Popen([sys.executable, "-c", SESSION], cwd=folder, env=environment,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(self, block):
        self.process.stdin.write(json.dumps({"source": block.code, "name": block.where()}) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            return "", f"the Python session ended (exit status {self.process.wait()})"
        reply = json.loads(answer)
        return reply["stdout"], reply["error"]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def folder_for(tmp_path):
    """A fresh folder laid out as a built clone's root, with this build's programs on the PATH."""
    (tmp_path / "build").symlink_to(BUILD)
    (tmp_path / "tools").symlink_to(SOURCE / "tools")
    programs = tmp_path.parent / f"{tmp_path.name}-bin"
    programs.mkdir()
    (programs / "python3").symlink_to(sys.executable)
    (programs / "foliara-cli").symlink_to(BUILD / "cli" / "foliara-cli")
    environment = dict(os.environ, PATH=f"{programs}{os.pathsep}{os.environ['PATH']}",
                       PYTHONPATH=str(BUILD / "python"), MPLBACKEND="Agg")
    environment.pop("PYTHONDONTWRITEBYTECODE", None)
    return environment


def run_shell(block, folder, environment):
    try:
        done = subprocess.run(["bash", "-euo", "pipefail", "-c", block.code], cwd=folder, env=environment,
                              capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return "", f"still running after {TIMEOUT} s"
    error = None if done.returncode == 0 else f"exit status {done.returncode}\n{done.stderr[-3000:]}"
    return done.stdout, error


def check_syntax(block):
    if block.language == "python":
        try:
            compile(block.code, block.where(), "exec")
        except SyntaxError as error:
            return f"illustrative, but not Python: {error}"
        return None
    done = subprocess.run(["bash", "-n", "-c", block.code], capture_output=True, text=True)
    return done.stderr if done.returncode else None


@pytest.mark.parametrize("document", DOCUMENTS, ids=lambda d: str(d.relative_to(SOURCE)))
def test_every_code_block_runs_and_shows_what_it_prints(document, tmp_path):
    environment = folder_for(tmp_path)
    session = None
    try:
        for block in blocks_of(document, SOURCE):
            stdout, error = "", None
            if block.language not in RUN:
                continue
            if block.attribute("file"):
                (tmp_path / block.attribute("file")).write_text(block.code, encoding="utf-8")
                continue
            if block.attribute("illustrative"):
                error = check_syntax(block)
            elif block.language == "python":
                session = session or PythonSession(tmp_path, environment)
                stdout, error = session.run(block)
            else:
                stdout, error = run_shell(block, tmp_path, environment)
            if error:
                pytest.fail(f"{block.where()} failed:\n{error}\n{HOW_TO_FIX}", pytrace=False)
            if block.expected is not None and not matches(block.expected, stdout.splitlines(), block.tolerance):
                pytest.fail(f"{block.where()} printed\n{textwrap.indent(stdout, '    ')}\n"
                            f"where the document shows\n{textwrap.indent(chr(10).join(block.expected), '    ')}\n"
                            f"{HOW_TO_FIX}", pytrace=False)
    finally:
        if session:
            session.close()


def test_output_lines_match_with_ellipsis():
    assert matches(["a", "...", "d"], ["a", "b", "c", "d"])
    assert matches(["a", "...", "b"], ["a", "b"])
    assert not matches(["a", "...", "d"], ["a", "b"])
    assert not matches(["a"], ["a", "b"])
    assert matches(["x  "], ["x"])


@pytest.mark.parametrize("shown, printed, tolerance, agree", [
    ("chlorophyll  375.269", "chlorophyll  375.26967", 1e-5, True),
    ("chlorophyll  375.269", "chlorophyll  375.26967", 0, False),
    ("chlorophyll  375.269", "chlorophyll  375.4", 1e-5, False),
    ("a 0.029408435 b 2e-5", "a 0.02940849 b 2.00001e-05", 1e-5, True),
    ("water  205.75", "nitrogen  205.75", 1e-5, False),
    ("samples 3618", "samples 3618 7", 1e-5, False),
], ids=["close", "exact-wanted", "too-far", "several-numbers", "other-text", "extra-number"])
def test_numbers_match_within_the_tolerance_of_their_output_block(shown, printed, tolerance, agree):
    assert matches([shown], [printed], tolerance) == agree
