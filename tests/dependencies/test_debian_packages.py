"""scripts/install-deps brings every module and program the tree and its
docs use, and the check finds one that a copy of the tree leaves out."""

import shutil
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
from debian_packages import called_programs, imported_modules, shell_words, unmet_needs  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
INSTALL_DEPS = ROOT / "scripts" / "install-deps"

pytestmark = pytest.mark.skipif(not shutil.which("dpkg") or not Path("/usr/bin/python3").exists(),
                                reason="not a Debian system: no dpkg or no /usr/bin/python3")


def test_install_deps_brings_what_the_tree_and_its_docs_use():
    problems = unmet_needs(ROOT, INSTALL_DEPS)
    assert not problems, "\n".join(problems)


@pytest.fixture
def tree(tmp_path):
    """A tree of its own: the real install-deps, one Python file, one document."""
    (tmp_path / "scripts").mkdir()
    shutil.copy(INSTALL_DEPS, tmp_path / "scripts" / "install-deps")
    (tmp_path / "tools").mkdir()
    (tmp_path / "tools" / "helper.py").write_text("import numpy\nimport json\nfrom foliara import simulate\n")
    (tmp_path / "tools" / "uses_helper.py").write_text("import helper\n")
    (tmp_path / "docs").mkdir()
    (tmp_path / "README.md").write_text("# A project\n")
    return tmp_path


def unlist(tree, package):
    script = tree / "scripts" / "install-deps"
    text = script.read_text()
    assert f" {package}" in text or f"{package} " in text
    script.write_text(text.replace(f" {package}\n", "\n").replace(f" {package} ", " ").replace(f"  {package}\n", "\n"))
    done = subprocess.run(["bash", str(script), "--list"], capture_output=True, text=True, check=True)
    assert package not in done.stdout.split()


def test_a_complete_tree_needs_nothing_more(tree):
    assert unmet_needs(tree, tree / "scripts" / "install-deps") == []


@pytest.mark.parametrize("package, file, text, named", [
    ("python3-matplotlib", "docs/guide.md",
     "```python\nimport matplotlib.pyplot as plt\n```\n", "imports matplotlib"),
    ("python3-matplotlib", "docs/guide.md",
     "```python file=scene.py\nimport matplotlib\n```\n\n```sh\npython3 scene.py\n```\n", "imports matplotlib"),
    ("python3-scipy", "tools/fitting.py", "from scipy.optimize import least_squares\n", "imports scipy"),
    ("python3-numpy", "tools/helper.py", None, "imports numpy"),
    ("xdotool", "docs/guide.md", "```sh\nxdotool search --name FOLIARA || true\n```\n", "calls xdotool"),
], ids=["doc-block", "doc-file-block", "tracked-file", "numpy", "doc-program"])
def test_a_module_or_program_of_an_unlisted_package_is_named_with_its_package_and_file(
        tree, package, file, text, named):
    if text is not None:
        (tree / file).write_text(text)
    unlist(tree, package)
    problems = unmet_needs(tree, tree / "scripts" / "install-deps")
    assert len(problems) == 1, problems
    assert named in problems[0] and package in problems[0] and file in problems[0], problems[0]


def test_a_module_that_debian_python_cannot_find_is_named(tree):
    (tree / "tools" / "exotic.py").write_text("import foliara_no_such_module\n")
    problems = unmet_needs(tree, tree / "scripts" / "install-deps")
    assert len(problems) == 1 and "tools/exotic.py imports foliara_no_such_module" in problems[0] \
        and "cannot find" in problems[0], problems


def test_imports_are_read_from_statements_and_literal_names():
    code = ("import a.b, c\nfrom d.e import f\nfrom . import local\nimport importlib\n"
            "importlib.import_module('g.h')\npytest.importorskip('i')\n")
    assert imported_modules(code) == {"a", "c", "d", "importlib", "g", "i"}


@pytest.mark.parametrize("line, programs", [
    ("paste -d ' ' <(head -1 f.csv | tr , '\\n') | column -t", {"paste", "head", "tr", "column"}),
    ("X=1 sudo -E xargs -0 rm -f x && echo $(date +%s) 2>&1 | grep -q a", {"sudo", "xargs", "rm", "date", "grep"}),
    ("for f in a b; do awk -F, '{print $1}' \"$f\" > out; done", {"awk"}),
    ("cat <<EOF\nnot a command\nEOF\nls  # and not this", {"cat", "ls"}),
    ("if ! cmp -s a b; then echo differ; fi", {"cmp"}),
])
def test_the_programs_a_shell_block_calls(line, programs):
    assert called_programs(line, shell_words()) == programs
