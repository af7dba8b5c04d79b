"""Builds the compiled module foliara._foliara with the project's CMake files
and puts it beside the package's Python files."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(foliara VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     f"-DPython3_EXECUTABLE={sys.executable}", "-DFOLIARA_PYTHON_ONLY=ON"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "foliara_python",
                        "-j", str(os.cpu_count() or 1)], check=True)
        name = Path(self.get_ext_filename(ext.name)).name
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build / "python" / "foliara" / name, target)


setup(
    version=project_version(),
    packages=["foliara"],
    package_dir={"foliara": "python/foliara"},
    package_data={"foliara": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("foliara._foliara", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
